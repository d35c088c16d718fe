/*
 * Reads a Boolean strictly: other numbers such as 2, strings like "true" and null all give no
 * value.
 */
#include "platform/vocabulary/setting_bool.hpp"

namespace lumox {

std::optional<bool> settingBool(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) {
        const double number = value.get<double>();
        if (number == 0.0) return false;
        if (number == 1.0) return true;
    }
    return std::nullopt;
}

}  // namespace lumox

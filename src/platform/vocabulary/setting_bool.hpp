#pragma once

#include "platform/text/json_writer.hpp"

#include <optional>

namespace lumox {

// The Boolean of a settings value: JSON true/false, or the numbers 0 and 1.
std::optional<bool> settingBool(const Json& value);

}  // namespace lumox

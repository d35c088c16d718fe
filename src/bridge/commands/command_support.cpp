#include "bridge/commands/command_support.hpp"

#include "config/mode_spelling.hpp"
#include "platform/text/unicode_text.hpp"

#include <array>
#include <string_view>

namespace lumox {

const Json* firstArgument(const Json& args) { return args.is_array() && !args.empty() ? &args[0] : nullptr; }

bool boolArg(const Json* value) {
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) {
        const double number = value->get<double>();
        return number == 1.0;  // 0 gives false; other numbers are not Booleans
    }
    if (value->is_object()) {
        for (const char* key : {"enabled", "openAtLogin", "autoLaunch"}) {
            auto entry = value->find(key);
            if (entry != value->end() && entry->is_boolean()) return entry->get<bool>();
        }
        return false;
    }
    if (value->is_string()) {
        static constexpr std::array<std::string_view, 6> yes = {"1", "true", "yes", "on", "启用", "开启"};
        const std::string lower = lowercased(value->get_ref<const std::string&>());
        for (auto word : yes)
            if (lower == word) return true;
    }
    return false;
}

std::optional<std::string> runtimeModeFromArgs(const Json& args) {
    const Json* first = firstArgument(args);
    if (!first) return std::nullopt;
    if (first->is_string()) return normalizedMihomoMode(first->get_ref<const std::string&>());
    if (!first->is_object()) return std::nullopt;
    for (const char* key : {"mode", "routingMode", "routing_mode"}) {
        auto entry = first->find(key);
        if (entry == first->end() || !entry->is_string()) continue;
        if (auto mode = normalizedMihomoMode(entry->get_ref<const std::string&>())) return mode;
    }
    return std::nullopt;
}

Completion answeringTrue(Resolve resolve, Reject reject) {
    return [resolve = std::move(resolve), reject = std::move(reject)](std::optional<BridgeError> error) {
        if (error) {
            reject(*error);
        } else {
            resolve(true);
        }
    };
}

Completion answeringSettings(const SettingsStore& settings, Resolve resolve, Reject reject) {
    return [&settings, resolve = std::move(resolve), reject = std::move(reject)](std::optional<BridgeError> error) {
        if (error) {
            reject(*error);
        } else {
            resolve(settings.readSettings());
        }
    };
}

}  // namespace lumox

#pragma once

#include "platform/json_writer.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace lumox {

inline constexpr std::string_view defaultMihomoMode = "rule";

// The canonical routing mode ("rule", "global" or "direct") for any spelling
// the front-end uses, in any of its languages; nothing when not recognised.
std::optional<std::string> normalizedMihomoMode(std::optional<std::string_view> spelling);

// The mode a configuration command asks for: its first argument as text, or
// the first recognised "mode", "routingMode" or "routing_mode" of an object.
std::optional<std::string> runtimeModeFromArgs(const Json& args);

}  // namespace lumox

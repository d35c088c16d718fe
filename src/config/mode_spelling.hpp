#pragma once


#include <optional>
#include <string>
#include <string_view>

namespace lumox {

inline constexpr std::string_view defaultMihomoMode = "rule";

// The canonical routing mode ("rule", "global" or "direct") for any spelling
// the front-end uses, in any of its languages; nothing when not recognised.
std::optional<std::string> normalizedMihomoMode(std::optional<std::string_view> spelling);

}  // namespace lumox

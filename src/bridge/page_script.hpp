#pragma once

#include <string_view>

namespace lumox {

// The script injected into every document at document start: the bridge
// runtime followed by the page adaptations, joined at build time from page/.
extern const std::string_view nativeCompatibilityScript;

}  // namespace lumox

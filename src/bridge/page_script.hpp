#pragma once

#include <string_view>

namespace lumox {

// The script injected into every document at document start: the bridge
// runtime and the page adaptations, bundled at build time from the ES modules
// in page/ into one function run at once.
extern const std::string_view nativeCompatibilityScript;

}  // namespace lumox

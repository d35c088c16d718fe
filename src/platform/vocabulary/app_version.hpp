#pragma once

#include <string_view>

namespace lumox {

// The version of this build of Lumox (the project's version in CMake).
std::string_view appVersion();

}  // namespace lumox

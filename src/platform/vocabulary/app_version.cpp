/*
 * Returns LUMOX_VERSION, which the build must define for this to compile.
 */
#include "platform/vocabulary/app_version.hpp"

namespace lumox {

std::string_view appVersion() { return LUMOX_VERSION; }

}  // namespace lumox

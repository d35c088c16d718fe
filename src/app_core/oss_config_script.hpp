#pragma once

#include <string_view>

namespace lumox {

// The OSS configuration script the front-end loads as "lumox-oss-config.js":
// a fixed text holding the build's scrambled remote configuration address and
// fallback API base.
std::string_view encryptedOSSConfigScript();

}  // namespace lumox

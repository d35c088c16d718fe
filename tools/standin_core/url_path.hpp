#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumox::standin {

// The path of a request target (the part before '?') split at '/' and each
// segment percent-decoded once, so "%2F" stays inside its segment and '+' is
// kept. "/" gives no segments. Nothing when an escape is malformed, which the
// core's HTTP server refuses as a bad request.
std::optional<std::vector<std::string>> splitRequestPath(std::string_view target);

}  // namespace lumox::standin

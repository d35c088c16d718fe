#pragma once

#include <string>
#include <string_view>

namespace lumox {

// Percent-encodes (as UTF-8 bytes, upper-case hex) every character but ASCII
// letters, digits and the ASCII characters in `kept`.
std::string percentEncode(std::string_view text, std::string_view kept);

}  // namespace lumox

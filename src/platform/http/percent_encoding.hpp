#pragma once

#include <string>
#include <string_view>

namespace lumox {

// Percent-encodes (as UTF-8 bytes, upper-case hex) every character but ASCII
// letters, digits and the ASCII characters in `kept`.
std::string percentEncode(std::string_view text, std::string_view kept);

// Percent-encodes everything but ASCII letters, digits and "-._~:", for a
// group name inside a controller path.
std::string percentEncodePathComponent(std::string_view text);

// Percent-encodes a query value: everything but unreserved characters and
// ":/?@!$'()*,;" (as a URL's query component keeps them).
std::string percentEncodeQueryValue(std::string_view text);

}  // namespace lumox

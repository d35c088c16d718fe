#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumox {

// Standard alphabet with "=" padding, one unbroken line.
std::string base64Encode(std::string_view bytes);
// Appends the encoding of `bytes` to `out`.
void base64EncodeAppend(std::string_view bytes, std::string& out);

// Strict decoding: any character outside the alphabet (a line break too),
// a wrong length or misplaced padding gives nothing.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace lumox

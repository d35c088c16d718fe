#pragma once

#include <string>
#include <string_view>

namespace lumox::standin {

// A login session's plain-text token as the panel's token library makes it:
// 40 random letters and digits followed by their CRC-32 in 8 hex digits.
std::string newSessionToken();

// Lower-case hex MD5 of the text (the panel's avatar addresses use it).
std::string md5Hex(std::string_view text);

}  // namespace lumox::standin

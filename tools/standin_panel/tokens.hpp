#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumox::standin {

// A login session's plain-text token as the panel's token library makes it:
// 40 random letters and digits followed by their CRC-32 in 8 hex digits.
std::string newSessionToken();

// A random version-4 UUID in its 8-4-4-4-12 form (Xboard app/Utils/Helper.php guid(true)).
std::string newUuid();

// A subscription token: the MD5 of a random UUID and the time, 32 hex digits
// (Xboard app/Utils/Helper.php guid()).
std::string newSubscribeToken(std::int64_t now);

// Lower-case hex MD5 of the text (the panel's avatar addresses use it).
std::string md5Hex(std::string_view text);

}  // namespace lumox::standin

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumox::standin {

// Decodes the UTF-8 sequence at text[index] and moves index past it. A byte
// that starts no valid sequence gives U+FFFD and moves one byte on.
char32_t nextCodePoint(std::string_view text, std::size_t& index);

// Valid UTF-8 without control characters.
bool isPrintableUtf8(std::string_view text);

// The number of characters (code points), as PHP's mb_strlen counts them.
std::size_t characterCount(std::string_view text);

// Without leading and trailing ASCII white space, as Laravel trims input
// (Xboard app/Http/Middleware/TrimStrings.php, which spares the password).
std::string trimmed(std::string_view text);

std::string lowercaseAscii(std::string_view text);

// Every byte but ASCII letters, digits and "-_.~" as %XX, as PHP's rawurlencode
// (Xboard app/Protocols/ClashMeta.php: filename*=UTF-8'' . rawurlencode($appName)).
std::string rawUrlEncoded(std::string_view text);

}  // namespace lumox::standin

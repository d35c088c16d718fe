#pragma once

#include <string>
#include <string_view>

namespace lumox {

bool isValidUtf8(std::string_view bytes);

// The text with every ill-formed sequence replaced by U+FFFD, as the platform
// does when it decodes bytes into text.
std::string repairUtf8(std::string_view bytes);

// Decodes one scalar at `position` (advancing it); ill-formed input gives
// U+FFFD and advances by one byte.
char32_t decodeUtf8(std::string_view bytes, std::size_t& position);

void appendUtf8(std::string& out, char32_t scalar);

}  // namespace lumox

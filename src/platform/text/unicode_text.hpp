#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumox {

// Trims Unicode white space and line breaks (the White_Space property) from
// both ends. Ill-formed UTF-8 is left in place.
std::string_view trimUnicodeWhitespace(std::string_view text);

// Lower-cased with the root locale's full case mapping.
std::string lowercased(std::string_view text);

// The text in Unicode normalisation form C, so that canonically equivalent
// texts compare equal byte for byte.
std::string nfc(std::string_view text);

// The number of user-perceived characters (grapheme clusters) of UTF-8 text.
std::size_t graphemeCount(std::string_view text);

// The first `limit` user-perceived characters of a text, with any invalid
// UTF-8 replaced first.
std::string firstCharacters(std::string_view text, std::size_t limit);

}  // namespace lumox

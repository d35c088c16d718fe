#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace lumox {

// Configuration text is handled as lines, never parsed as YAML. These are the
// line and blank rules that every line processor of the configuration shares.

// Byte length of the line-break character at `position` (U+000A to U+000D,
// U+0085, U+2028 or U+2029), or 0 when none starts there.
std::size_t lineBreakLengthAt(std::string_view text, std::size_t position);

// Byte length of the tab or Unicode space separator (U+0020, U+00A0, U+1680,
// U+2000 to U+200A, U+202F, U+205F, U+3000) at `position`, or 0.
std::size_t spaceLengthAt(std::string_view text, std::size_t position);

// The text cut at every line-break character, each one on its own: CR LF
// gives an empty line between its two parts, and a trailing line break gives a
// trailing empty line. Views into `text`; an empty text is one empty line.
std::vector<std::string_view> splitYamlLines(std::string_view text);

// The text without tabs and Unicode space separators at either end (a view
// into `text`). Line breaks and ill-formed bytes stay.
std::string_view trimSpacesAndTabs(std::string_view text);

}  // namespace lumox

#pragma once

#include "platform/text/json_writer.hpp"

#include <cstddef>
#include <string_view>

namespace lumox {

// How deep arrays and objects may nest in any JSON we read, write or walk.
// Real answers and settings nest a few levels; the cap keeps every recursive
// walk (writer, redaction, comparisons) far from the end of the stack.
inline constexpr std::size_t jsonDepthLimit = 512;

// Whether no array or object in `value` is nested deeper than `limit`
// (a scalar has depth 0, [] has depth 1). Walks without recursion.
bool jsonDepthWithin(const Json& value, std::size_t limit = jsonDepthLimit);

// Whether the brackets of JSON text, outside strings, nest no deeper than
// `limit`. One pass, no recursion; says nothing about the text's validity.
bool jsonTextDepthWithin(std::string_view text, std::size_t limit = jsonDepthLimit);

// Json::parse without exceptions, refusing text nested deeper than the cap:
// a discarded value for text that is not JSON or is too deep.
Json parseJsonWithinDepth(std::string_view text);

}  // namespace lumox

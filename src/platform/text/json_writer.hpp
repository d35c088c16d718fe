#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace lumox {

using Json = nlohmann::json;

enum class JsonStyle { Compact, Pretty };

// The platform's JSON writer: keys in sorted order, "/" written as "\/",
// control characters escaped, everything else (non-ASCII too) written as is.
// Fails (nothing) for a top level that is not an array or object, for text
// that is not valid UTF-8, for numbers JSON cannot hold (NaN, infinity) and
// for arrays and objects nested deeper than jsonDepthLimit (json_bounds.hpp).
std::optional<std::string> writeJsonText(const Json& value, JsonStyle style = JsonStyle::Compact);

// The same writer for any value at the top level (fragments allowed).
std::optional<std::string> writeJsonFragment(const Json& value);

// Appends one string as the writer writes it; false (with `out` partly
// written) for text that is not valid UTF-8.
bool appendJsonString(std::string& out, std::string_view text);
// The same for text the caller knows to be valid UTF-8.
void appendValidJsonString(std::string& out, std::string_view text);

// The default decimal text of a number: integers without a fraction,
// other values in their shortest form that reads back the same.
std::string numberText(const Json& number);

}  // namespace lumox

#pragma once

#include "platform/text/json_writer.hpp"

#include <string>
#include <string_view>

namespace lumox {

// A script string literal that is also a valid JSON string: quotes,
// backslashes and every line terminator escaped, everything else as is.
std::string jsStringLiteral(std::string_view text);

// A script literal for an answer value: text as a string literal, Booleans
// (and the numbers 0 and 1, which the page's bridge delivers for Booleans) as
// true/false, other numbers as decimals, arrays and objects as compact JSON,
// anything else as null.
std::string jsonLiteral(const Json& value);

// The two answer scripts evaluated in the page.
std::string resolveScript(std::string_view id, const Json& result);
// The resolve script for an answer whose literal is already written, in the
// literal's own room when it has enough: a literal of tens of megabytes is
// then moved within its buffer rather than copied into a new one.
std::string resolveScriptWithLiteral(std::string_view id, std::string literal);
std::string rejectScript(std::string_view id, std::string_view message);

}  // namespace lumox

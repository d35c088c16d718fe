#pragma once

#include "platform/text/json_writer.hpp"
#include "platform/text/unicode_text.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace lumox {

inline constexpr std::size_t argsPreviewLimit = 500;
inline constexpr std::size_t bodyPreviewLimit = 1200;

// True for the keys whose values never reach the log (compared lower-cased).
bool isSensitiveKey(std::string_view key);

// The address rules: storage addresses, token and verify parameters, short
// subscription links, and the password of an address's user part.
std::string redactURLString(std::string_view text);

// Every value under a sensitive key becomes "***", at any depth.
Json redactJSON(const Json& value);

// The address rules applied to every text inside a value.
Json redactURLs(const Json& value);

// The log preview of a bridge call's arguments (at most 500 characters).
std::string bridgeArgsPreview(const Json& args);

// The log preview of a JSON body (at most 1200 characters, sorted keys).
std::string redactedJSONPreview(std::string_view text);

// A readable rendering of any value, for log lines.
std::string readableRendering(const Json& value);

}  // namespace lumox

#pragma once

#include "platform/text/json_writer.hpp"

#include <optional>
#include <string>

namespace lumox {

// A call message of the "nativeBridge" channel, as the receiver reads it.
struct ScriptCall {
    std::string id;
    std::string name;
    Json args;  // always an array: a missing or non-array "args" gives []
    // Nested deeper than any value is walked or copied: answered with a
    // rejection, never handed to a command.
    bool nestedTooDeeply = false;
};

inline constexpr std::string_view nestedTooDeeplyMessage = "arguments nested too deeply";

// The call in a message body: nothing for a malformed one (not an object,
// `id` or `name` missing or not text), which is dropped without an answer.
std::optional<ScriptCall> readScriptCall(const Json& body);

}  // namespace lumox

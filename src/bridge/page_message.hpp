#pragma once

#include "bridge/script_call.hpp"
#include "platform/text/json_writer.hpp"

#include <optional>
#include <string_view>

namespace lumox {

// A page message as the bridge acts on it, read once from the JSON text the
// shell received: a log line for "nativeLog", a call for "nativeBridge".
struct PageMessage {
    bool isLog = false;
    Json logEntry;                   // isLog: the body, null when it is not JSON
    std::optional<ScriptCall> call;  // otherwise: nothing for a malformed call
};

// Decodes the body text of a message on channel `name`; nothing for another
// channel. Text nested deeper than jsonDepthLimit is never copied or walked
// recursively: a call in it keeps only its id and name, to be refused.
std::optional<PageMessage> decodePageMessage(std::string_view name, std::string_view text);

}  // namespace lumox

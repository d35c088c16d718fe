#pragma once

#include "platform/json_writer.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lumox {

// The core's GET /proxies reply shaped as normalizeProxiesForClient shapes
// the parsed "proxies" value, read straight from the reply's text: for an
// object, its JSON text as the platform's writer writes it; for anything
// else, the value itself (the caller writes its literal).
struct ServerList {
    std::variant<std::string, Json> answer;
    std::string summary;                   // as proxySummary gives it
    std::optional<std::string> aliasedKey;  // the group copied under "SELECT"
};

// The reply is no JSON object or array (or not JSON at all).
struct UnreadableServerList {};
// The reply is JSON but holds no "proxies" (or is no object).
struct EmptyServerList {};

using ServerListReply = std::variant<ServerList, UnreadableServerList, EmptyServerList>;

// An empty body reads as empty, like the controller client's true.
ServerListReply shapeServerListReply(std::string_view body);

}  // namespace lumox

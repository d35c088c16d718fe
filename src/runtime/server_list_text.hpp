#pragma once

#include "platform/text/json_writer.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lumox {

// The core's GET /proxies reply shaped for the page, read straight from the
// reply's text: entries whose key or name is hidden (hidden_names.hpp) are
// dropped, hidden names leave every list of texts under "all" (a hidden "now"
// becomes the first name left, or ""), and a map without "SELECT" gets a copy
// of the group selectorAliasKey (server_list.hpp) picks, named "SELECT". For
// a map, the answer is its JSON text as the platform's writer writes it (null
// when nested deeper than the writer writes); for a list, the same; for
// anything else, the value itself (the caller writes its literal).
struct ServerList {
    std::variant<std::string, Json> answer;
    std::string summary;                   // "count=N selectors=M", "nonObject" for no map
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

#pragma once

#include "platform/text/json_writer.hpp"

#include <functional>
#include <string>

namespace lumox::testing {

// The shaping of the core's proxy map on the JSON library's parsed map, the
// way the bridge once answered getServers: the oracle the answer read
// straight from the reply's text (server_list_text.hpp) is held to.
// Hidden entries are removed from the map and from every member list, and a
// "SELECT" group is copied from a selectable group (selectorAliasKey) when
// the map has none; `onAlias` receives the key that was copied.
Json normalizeProxiesForClient(Json value, const std::function<void(const std::string&)>& onAlias = {});

// "count=N selectors=M" for a map; "nonObject" for anything else.
std::string proxySummary(const Json& value);

}  // namespace lumox::testing

#pragma once

#include "platform/json_writer.hpp"

#include <functional>
#include <optional>
#include <string>

namespace lumox {

// The core's proxy map prepared for the front-end: hidden entries removed
// from the map and from every member list, and a "SELECT" group copied from
// a selectable group when the map has none. `onAlias` receives the key that
// was copied.
// Takes the map by value: a caller that moves it in saves a deep copy.
Json normalizeProxiesForClient(Json value, const std::function<void(const std::string&)>& onAlias = {});

// One entry without hidden members; nothing when the entry itself is hidden.
std::optional<Json> filteredProxyItem(const Json& entry);

// "count=N selectors=M" for the log; "nonObject" for anything else.
std::string proxySummary(const Json& value);

// Whether an entry is a group one can select in (type "selector", any case).
bool isSelectorEntry(const Json& entry);

}  // namespace lumox

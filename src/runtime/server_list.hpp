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

// The key whose group "SELECT" stands for in a map without one: the first
// selectable group among the service's group (the build setting
// LUMOX_SERVICE_GROUP_NAME), "Proxy", "🚀 节点选择", the first selectable group
// GLOBAL lists and GLOBAL itself; else the first selectable group in the
// map's order. GLOBAL comes last: in rule mode the core routes through the
// subscription's groups, not through GLOBAL.
// `usable` (when given) says whether an entry may be chosen.
std::optional<std::string> selectorAliasKey(const Json& map,
                                            const std::function<bool(const std::string& key, const Json& entry)>& usable = {});

// Whether an entry of the core's map survives the preparation for the page
// (neither its key nor its name is hidden), so that the native side picks
// the same alias as the page on the unprepared map.
bool isShownToThePage(const std::string& key, const Json& entry);

// "count=N selectors=M" for the log; "nonObject" for anything else.
std::string proxySummary(const Json& value);

// Whether an entry is a group one can select in (type "selector", any case).
bool isSelectorEntry(const Json& entry);

}  // namespace lumox

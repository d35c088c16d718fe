#pragma once

#include "platform/text/json_writer.hpp"

#include <functional>
#include <optional>
#include <string>

namespace lumox {

// The key whose group "SELECT" stands for in a map without one: the first
// selectable group among the service's group (the build setting
// LUMOX_SERVICE_GROUP_NAME), "Proxy", "🚀 节点选择", the first selectable group
// GLOBAL lists and GLOBAL itself; else the first selectable group in the
// map's order. GLOBAL comes last: in rule mode the core routes through the
// subscription's groups, not through GLOBAL.
// `usable` (when given) says whether an entry may be chosen.
std::optional<std::string> selectorAliasKey(const Json& map,
                                            const std::function<bool(const std::string& key, const Json& entry)>& usable = {});

// Whether an entry of the core's map survives the shaping for the page
// (server_list_text.hpp: neither its key nor its name is hidden), so that the
// native side picks the same alias as the page on the unshaped map.
bool isShownToThePage(const std::string& key, const Json& entry);

// Whether an entry is a group one can select in (type "selector", any case).
bool isSelectorEntry(const Json& entry);

}  // namespace lumox

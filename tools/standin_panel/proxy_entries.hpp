#pragma once

#include "nodes.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace lumox::standin {

// One entry of the subscription's "proxies", with the keys in the order the
// panel's ClashMeta writer puts them for the node's protocol. `name` may
// differ from the node's (the info entries copy the first node under other
// names); `password` is the user's UUID, which the panel uses as every
// protocol's secret.
nlohmann::ordered_json proxyEntry(const PanelNode& node, const std::string& name, const std::string& password);

}  // namespace lumox::standin

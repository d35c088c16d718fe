#pragma once

#include "options.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace lumox::standin {

// The subscription's groups besides the main selector, which is named after
// the site (Xboard resources/rules/default.clash.yaml).
inline constexpr const char* kAutoGroup = "自动选择";
inline constexpr const char* kFallbackGroup = "故障转移";

// The protocols of the demo catalogue, each written as the panel's ClashMeta
// writer writes its kind of server.
enum class NodeKind { VlessReality, AnyTls, Hysteria2, Tuic, Shadowsocks, VmessWebSocket, Trojan };

struct PanelNode {
    std::string name;
    NodeKind kind = NodeKind::VlessReality;
    std::string host;
    std::uint16_t port = 0;
};

// The subscription's nodes: endpoint i takes the catalogue's protocol at
// position i (the catalogue repeats, with " #2", " #3"... on repeated names)
// and its name when the endpoint has none. Without endpoints, the whole
// catalogue points at `fallbackHost`:`fallbackPort`. Throws
// std::invalid_argument when two nodes share a name or a name is one of the
// subscription's group names (`mainGroup` among them).
std::vector<PanelNode> subscriptionNodes(const std::vector<NodeEndpoint>& endpoints, const std::string& fallbackHost,
                                         std::uint16_t fallbackPort, const std::string& mainGroup);

}  // namespace lumox::standin

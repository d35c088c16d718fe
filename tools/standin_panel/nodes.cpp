#include "nodes.hpp"

#include <set>
#include <stdexcept>

namespace lumox::standin {
namespace {

struct CatalogEntry {
    const char* name;
    NodeKind kind;
};

// Emoji flags, CJK names and one name with a comma, as panels name their lines.
// The names are the stand-in's own; the kinds are among the server types that
// Xboard app/Protocols/ClashMeta.php $allowedProtocols writes (vless, anytls,
// hysteria, tuic, shadowsocks, vmess, trojan; app/Models/Server.php TYPE_*).
constexpr CatalogEntry kCatalog[] = {
    {"\U0001F1ED\U0001F1F0 香港 01", NodeKind::VlessReality},
    {"\U0001F1EF\U0001F1F5 日本 02, 大阪", NodeKind::AnyTls},
    {"\U0001F1F8\U0001F1EC 新加坡 03", NodeKind::Hysteria2},
    {"\U0001F1FA\U0001F1F8 美国 04", NodeKind::Tuic},
    {"\U0001F1F9\U0001F1FC 台湾 05", NodeKind::Shadowsocks},
    {"\U0001F1F0\U0001F1F7 韩国 06", NodeKind::VmessWebSocket},
    {"\U0001F1EC\U0001F1E7 英国 07", NodeKind::Trojan},
};
constexpr std::size_t kCatalogSize = sizeof kCatalog / sizeof kCatalog[0];

}  // namespace

std::vector<PanelNode> subscriptionNodes(const std::vector<NodeEndpoint>& endpoints, const std::string& fallbackHost,
                                         std::uint16_t fallbackPort, const std::string& mainGroup) {
    std::vector<NodeEndpoint> targets = endpoints;
    if (targets.empty()) targets.assign(kCatalogSize, NodeEndpoint{"", fallbackHost, fallbackPort});
    std::vector<PanelNode> nodes;
    // The group names of Xboard resources/rules/default.clash.yaml and the
    // core's built-in entries: a node of such a name would clash with them.
    std::set<std::string> names = {mainGroup, kAutoGroup, kFallbackGroup, "DIRECT", "REJECT"};
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const CatalogEntry& entry = kCatalog[i % kCatalogSize];
        PanelNode node;
        node.kind = entry.kind;
        node.host = targets[i].host;
        node.port = targets[i].port;
        node.name = targets[i].name;
        if (node.name.empty()) {
            node.name = entry.name;
            if (i >= kCatalogSize) node.name += " #" + std::to_string(i / kCatalogSize + 1);
        }
        if (!names.insert(node.name).second)
            throw std::invalid_argument("two nodes or groups named \"" + node.name + "\"");
        nodes.push_back(std::move(node));
    }
    return nodes;
}

}  // namespace lumox::standin

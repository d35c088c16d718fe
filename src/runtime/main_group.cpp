/*
 * Reads the main group out of the core's proxy reply. The reply first passes through
 * shapeServerListReply, so group and nodes come from the same map the page gets; the shaped text
 * is then parsed again and its "SELECT" entry read for members and choice. A stage that yields no
 * usable object or selector ends in nullopt.
 */
#include "runtime/main_group.hpp"

#include "platform/vocabulary/ports.hpp"
#include "runtime/server_list.hpp"
#include "runtime/server_list_text.hpp"

#include <array>

namespace lumox {
namespace {

// Entries of a group's member list that are groups themselves, which the
// front-end does not offer as nodes.
bool isGroupEntry(const Json& entry) {
    // Kept in lower case because the entry's type is lowered before the comparison: "URLTest"
    // matches "urltest".
    static constexpr std::array<std::string_view, 5> groupTypes = {"selector", "urltest", "fallback", "loadbalance",
                                                                   "relay"};
    auto type = entry.find("type");
    if (type == entry.end() || !type->is_string()) return false;
    std::string lower = type->get<std::string>();
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (std::string_view groupType : groupTypes)
        if (lower == groupType) return true;
    return false;
}

}  // namespace

std::optional<MainGroup> mainGroupOf(std::string_view proxiesReply) {
    // The map the page gets from getServers, shaped the same way.
    const ServerListReply shaped = shapeServerListReply(proxiesReply);
    const auto* list = std::get_if<ServerList>(&shaped);
    const auto* text = list ? std::get_if<std::string>(&list->answer) : nullptr;
    if (!text) return std::nullopt;
    const Json map = Json::parse(*text, nullptr, false);
    if (!map.is_object()) return std::nullopt;
    // Set only when the shaping added a copy under "SELECT"; empty means the core's own group.
    const std::string aliased = list->aliasedKey.value_or("");
    auto select = map.find(selectorGroup);
    if (select == map.end() || !isSelectorEntry(*select)) return std::nullopt;

    MainGroup group{aliased.empty() ? std::string(selectorGroup) : aliased, {}, {}};
    auto members = select->find("all");
    if (members != select->end() && members->is_array()) {
        for (const Json& member : *members) {
            if (!member.is_string() || member.get_ref<const std::string&>().empty()) continue;
            const std::string& name = member.get_ref<const std::string&>();
            // A member without an entry in the map counts as a node.
            auto entry = map.find(name);
            if (entry != map.end() && entry->is_object() && isGroupEntry(*entry)) continue;
            group.nodes.push_back(name);
        }
    }
    // A choice dropped above leaves `current` empty: with "now" naming a urltest group, no node
    // matches.
    auto now = select->find("now");
    if (now != select->end() && now->is_string()) {
        for (const std::string& node : group.nodes)
            if (node == now->get_ref<const std::string&>()) group.current = node;
    }
    return group;
}

}  // namespace lumox

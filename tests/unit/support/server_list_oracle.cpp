#include "support/server_list_oracle.hpp"

#include "config/hidden_names.hpp"
#include "runtime/server_list.hpp"

#include <algorithm>
#include <unordered_map>

namespace lumox::testing {
namespace {

// Hidden-name answers for one shaping: groups list the same nodes again and
// again, so each distinct name is tested once.
class HiddenNameCache {
public:
    bool isHidden(const std::string& name) {
        auto [entry, inserted] = answers_.try_emplace(name, false);
        if (inserted) entry->second = isHiddenProxyChoice(name);
        return entry->second;
    }

private:
    std::unordered_map<std::string, bool> answers_;
};

bool isTextArray(const Json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& element) { return element.is_string(); });
}

// Filters one entry in place; false when the entry itself is hidden.
bool filterEntry(Json& entry, HiddenNameCache& hidden) {
    auto name = entry.find("name");
    if (name != entry.end() && name->is_string() && hidden.isHidden(name->get_ref<const std::string&>())) return false;
    auto all = entry.find("all");
    if (all == entry.end() || !isTextArray(*all)) return true;
    auto& members = all->get_ref<Json::array_t&>();
    std::erase_if(members, [&](const Json& member) { return hidden.isHidden(member.get_ref<const std::string&>()); });
    auto now = entry.find("now");
    if (now != entry.end() && now->is_string() && hidden.isHidden(now->get_ref<const std::string&>()))
        *now = members.empty() ? std::string() : members.front().get<std::string>();
    return true;
}

}  // namespace

Json normalizeProxiesForClient(Json value, const std::function<void(const std::string&)>& onAlias) {
    if (!value.is_object()) return value;
    HiddenNameCache hidden;
    auto& map = value.get_ref<Json::object_t&>();
    for (auto entry = map.begin(); entry != map.end();) {
        const bool keep = !hidden.isHidden(entry->first) && (!entry->second.is_object() || filterEntry(entry->second, hidden));
        entry = keep ? std::next(entry) : map.erase(entry);
    }
    if (map.contains("SELECT")) return value;

    const auto aliased = selectorAliasKey(value);
    if (!aliased) return value;
    Json copy = map[*aliased];
    copy["name"] = "SELECT";
    map["SELECT"] = std::move(copy);
    if (onAlias) onAlias(*aliased);
    return value;
}

std::string proxySummary(const Json& value) {
    if (!value.is_object()) return "nonObject";
    std::size_t selectors = 0;
    for (const auto& [key, entry] : value.items())
        if (isSelectorEntry(entry)) ++selectors;
    return "count=" + std::to_string(value.size()) + " selectors=" + std::to_string(selectors);
}

}  // namespace lumox::testing

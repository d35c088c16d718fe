#include "runtime/server_list.hpp"

#include "config/hidden_names.hpp"
#include "lumox/build_settings.hpp"
#include "platform/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace lumox {
namespace {

// The main group's names tried first, the service's own first.
constexpr std::array<std::string_view, 3> mainGroupNames = {build_settings::serviceGroupName, "Proxy", "🚀 节点选择"};
constexpr std::string_view globalGroup = "GLOBAL";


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

bool isSelectorEntry(const Json& entry) {
    if (!entry.is_object()) return false;
    auto type = entry.find("type");
    return type != entry.end() && type->is_string() && lowercased(type->get_ref<const std::string&>()) == "selector";
}

std::optional<Json> filteredProxyItem(const Json& entry) {
    Json copy = entry;
    HiddenNameCache hidden;
    if (!filterEntry(copy, hidden)) return std::nullopt;
    return copy;
}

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

std::optional<std::string> selectorAliasKey(const Json& map, const std::function<bool(const std::string&, const Json&)>& usable) {
    if (!map.is_object()) return std::nullopt;
    auto candidate = [&](const std::string& key, const Json& entry) { return isSelectorEntry(entry) && (!usable || usable(key, entry)); };
    auto usableKey = [&](const std::string& key) {
        auto found = map.find(key);
        return found != map.end() && candidate(found.key(), *found);
    };
    for (const std::string_view name : mainGroupNames) {
        if (usableKey(std::string(name))) return std::string(name);
    }
    // GLOBAL lists the subscription's groups in its own order: its first
    // selector is the main group of a panel named otherwise.
    if (auto global = map.find(globalGroup); global != map.end() && global->is_object()) {
        auto all = global->find("all");
        if (all != global->end() && isTextArray(*all))
            for (const Json& member : *all)
                if (usableKey(member.get<std::string>())) return member.get<std::string>();
    }
    if (usableKey(std::string(globalGroup))) return std::string(globalGroup);
    for (const auto& [key, entry] : map.items())
        if (candidate(key, entry)) return key;
    return std::nullopt;
}

bool isShownToThePage(const std::string& key, const Json& entry) {
    if (isHiddenProxyChoice(key)) return false;
    auto name = entry.find("name");
    return name == entry.end() || !name->is_string() || !isHiddenProxyChoice(name->get_ref<const std::string&>());
}

std::string proxySummary(const Json& value) {
    if (!value.is_object()) return "nonObject";
    std::size_t selectors = 0;
    for (const auto& [key, entry] : value.items())
        if (isSelectorEntry(entry)) ++selectors;
    return "count=" + std::to_string(value.size()) + " selectors=" + std::to_string(selectors);
}

}  // namespace lumox

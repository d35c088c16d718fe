/*
 * Decides which group of the core's map "SELECT" stands for. Candidates are tried in a fixed order
 * and the first that is a selector and passes the caller's filter wins; isShownToThePage fits as
 * that filter.
 */
#include "runtime/server_list.hpp"

#include "config/hidden_names.hpp"
#include "lumox/build_settings.hpp"
#include "platform/text/unicode_text.hpp"

#include <algorithm>
#include <array>

namespace lumox {
namespace {

// The main group's names tried first, the service's own first.
constexpr std::array<std::string_view, 3> mainGroupNames = {build_settings::serviceGroupName, "Proxy",
                                                            "🚀 节点选择"};
constexpr std::string_view globalGroup = "GLOBAL";

// True for an empty array; a single member of another type fails the whole list.
bool isTextArray(const Json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& element) { return element.is_string(); });
}

}  // namespace

bool isSelectorEntry(const Json& entry) {
    if (!entry.is_object()) return false;
    auto type = entry.find("type");
    return type != entry.end() && type->is_string() && lowercased(type->get_ref<const std::string&>()) == "selector";
}

// A key that is returned exists in `map`. With selectors "Auto" and GLOBAL, none of the fixed
// names, and GLOBAL listing "DIRECT" (no selector) before "Auto", the result is "Auto".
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
    // Reached when GLOBAL's list is missing, mixed or without a usable selector.
    if (usableKey(std::string(globalGroup))) return std::string(globalGroup);
    for (const auto& [key, entry] : map.items())
        if (candidate(key, entry)) return key;
    return std::nullopt;
}

// Key and name are tested separately because they may differ; without a text name the key alone
// decides.
bool isShownToThePage(const std::string& key, const Json& entry) {
    if (isHiddenProxyChoice(key)) return false;
    auto name = entry.find("name");
    return name == entry.end() || !name->is_string() || !isHiddenProxyChoice(name->get_ref<const std::string&>());
}

}  // namespace lumox

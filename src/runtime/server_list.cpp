#include "runtime/server_list.hpp"

#include "platform/unicode_text.hpp"
#include "runtime/hidden_names.hpp"

#include <array>

namespace lumox {
namespace {

constexpr std::array<const char*, 4> aliasCandidates = {"Lumox", "GLOBAL", "Proxy", "🚀 节点选择"};

std::optional<std::vector<std::string>> textArray(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_string()) return std::nullopt;
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

}  // namespace

bool isSelectorEntry(const Json& entry) {
    if (!entry.is_object()) return false;
    auto type = entry.find("type");
    return type != entry.end() && type->is_string() && lowercased(type->get_ref<const std::string&>()) == "selector";
}

std::optional<Json> filteredProxyItem(const Json& entry) {
    auto name = entry.find("name");
    if (name != entry.end() && name->is_string() && isHiddenProxyChoice(name->get_ref<const std::string&>())) return std::nullopt;
    Json copy = entry;
    auto all = entry.find("all");
    if (all == entry.end()) return copy;
    auto members = textArray(*all);
    if (!members) return copy;
    const std::vector<std::string> kept = filteredProxyChoices(*members);
    copy["all"] = kept;
    auto now = entry.find("now");
    if (now != entry.end() && now->is_string() && isHiddenProxyChoice(now->get_ref<const std::string&>()))
        copy["now"] = kept.empty() ? std::string() : kept.front();
    return copy;
}

Json normalizeProxiesForClient(const Json& value, const std::function<void(const std::string&)>& onAlias) {
    if (!value.is_object()) return value;
    Json result = Json::object();
    for (const auto& [key, entry] : value.items()) {
        if (isHiddenProxyChoice(key)) continue;
        if (!entry.is_object()) {
            result[key] = entry;
            continue;
        }
        if (auto filtered = filteredProxyItem(entry)) result[key] = std::move(*filtered);
    }
    if (result.contains("SELECT")) return result;

    std::optional<std::string> aliased;
    for (const char* candidate : aliasCandidates) {
        auto found = result.find(candidate);
        if (found != result.end() && isSelectorEntry(*found)) {
            aliased = candidate;
            break;
        }
    }
    if (!aliased) {
        for (const auto& [key, entry] : result.items()) {
            if (isSelectorEntry(entry)) {
                aliased = key;
                break;
            }
        }
    }
    if (!aliased) return result;
    Json copy = result[*aliased];
    copy["name"] = "SELECT";
    result["SELECT"] = std::move(copy);
    if (onAlias) onAlias(*aliased);
    return result;
}

std::string proxySummary(const Json& value) {
    if (!value.is_object()) return "nonObject";
    std::size_t selectors = 0;
    for (const auto& [key, entry] : value.items())
        if (isSelectorEntry(entry)) ++selectors;
    return "count=" + std::to_string(value.size()) + " selectors=" + std::to_string(selectors);
}

}  // namespace lumox

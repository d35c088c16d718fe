#include "bridge/shell_events.hpp"

#include <array>
#include <utility>

namespace lumox {

std::vector<ShellEvent> shellEventsAfter(std::string_view command) {
    using enum ShellEvent;
    static const std::array<std::pair<std::string_view, std::vector<ShellEvent>>, 10> table = {{
        {"startProxy", {proxyState, node}},
        {"stopProxy", {proxyState}},
        {"closeProxy", {proxyState}},
        {"setProxy", {node}},
        // A mode, a node or a new subscription alike.
        {"updateConfig", {mode, node, nodeList}},
        {"writeConfig", {mode, node, nodeList}},
        {"putConfig", {mode, node, nodeList}},
        // The page's node list read starts the core when it is not running.
        {"getServers", {nodeList}},
        {"setLanguage", {language}},
        {"reportPlan", {plan}},
    }};
    for (const auto& [name, events] : table)
        if (name == command) return events;
    return {};
}

}  // namespace lumox

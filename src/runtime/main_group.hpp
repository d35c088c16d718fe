#pragma once

#include "platform/text/json_writer.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumox {

// The nodes of the group the front-end's node list shows, as the core's
// proxy map gives them after the page's preparation: the "SELECT" group (the
// core's own, or the copy of the selectable group it stands for), its
// members that are nodes rather than groups, and the one it has selected.
struct MainGroup {
    // The group a selection addresses: the group "SELECT" copies, else SELECT.
    std::string group;
    std::vector<std::string> nodes;
    // Empty when the group's choice is none of its nodes.
    std::string current;

    bool operator==(const MainGroup&) const = default;
};

// From the core's GET /proxies reply; nothing when it holds no selectable group.
std::optional<MainGroup> mainGroupOf(std::string_view proxiesReply);

}  // namespace lumox

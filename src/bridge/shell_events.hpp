#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumox {

// What the bridge tells the desktop shell, on the main queue, so that the
// tray and the desktop notifications follow the state whoever changed it:
// the page, the tray itself, or the core watch.
enum class ShellEvent {
    proxyState,      // connected or not
    mode,            // the routing mode
    node,            // the node chosen
    nodeList,        // the core's nodes may differ (a new subscription, a start)
    language,        // the page's interface language
    plan,            // the plan's end as the panel gave it
    connectionLost,  // the core died and could not come back: disconnected
    reconnected,     // the core died and was brought back
};
using ShellListener = std::function<void(ShellEvent)>;

// The changes a settled command may have made to what the shell shows.
std::vector<ShellEvent> shellEventsAfter(std::string_view command);

// What the page reports of itself for the shell: its language code ("zh",
// "zhHant", "en", "ja", "ko"; empty until told) and the plan's end.
struct PagePlan {
    bool hasPlan = false;
    // Seconds since 1970; none: the plan never ends.
    std::optional<long long> expiresAt;
    bool operator==(const PagePlan&) const = default;
};

}  // namespace lumox

#pragma once

#include <string_view>

namespace lumox {

// Whether an address leaves the web view for the default browser or mail
// program: its scheme, lower-cased, is http, https or mailto. False for every
// other scheme and for an address without one.
bool shouldOpenExternally(std::string_view url);

// Where a navigation is headed, as far as the shell can tell.
enum class NavigationTarget {
    MainFrame,  // the top document would be replaced
    SubFrame,   // an embedded frame navigates
    NewWindow,  // a new-window request (target "_blank", window.open)
};

enum class NavigationDecision { Allow, OpenExternally };

// Web and mail addresses bound for the main frame or a new window open
// externally (and the web view does not navigate); everything else, and
// external addresses inside a sub-frame, is allowed.
NavigationDecision decideNavigation(std::string_view url, NavigationTarget target);

}  // namespace lumox

/*
 * Sorts the web view's navigations: a web or mail address stays inside only when an embedded frame
 * asks for it, and other addresses are left to the web view.
 */
#include "app_core/navigation_policy.hpp"

#include <string>

namespace lumox {

bool shouldOpenExternally(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme;
    for (const char c : url.substr(0, colon)) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // A character that no scheme may hold ends the search: in "/page?t=10:30" the colon
        // belongs to the query, so the address counts as having no scheme.
        if (!letter && !other) return false;
        scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

NavigationDecision decideNavigation(std::string_view url, NavigationTarget target) {
    if (url.empty() || !shouldOpenExternally(url)) return NavigationDecision::Allow;
    return target == NavigationTarget::SubFrame ? NavigationDecision::Allow : NavigationDecision::OpenExternally;
}

}  // namespace lumox

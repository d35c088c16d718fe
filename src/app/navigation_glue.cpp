// Navigation policy, new windows and external opening for the web view.
#include "app/app_delegate.hpp"

#include "app_core/navigation_policy.hpp"

namespace lumox {
namespace {

const char* requestURI(WebKitURIRequest* request) {
    return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

}  // namespace

// WebKitGTK's navigation action does not say which frame it targets. So web
// addresses go ahead as navigations, and the main frame's are caught at
// their response (which says whether it is the main frame's main resource)
// or, when no response comes (mail addresses, unreachable hosts), at the
// main frame's load failure; sub-frames load them as usual.
gboolean AppDelegate::decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = requestURI(webkit_navigation_action_get_request(action));
        if (uri != nullptr && decideNavigation(uri, NavigationTarget::NewWindow) == NavigationDecision::OpenExternally)
            openExternally(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        const char* uri = requestURI(webkit_response_policy_decision_get_request(response));
        const NavigationTarget target = webkit_response_policy_decision_is_main_frame_main_resource(response)
                                            ? NavigationTarget::MainFrame
                                            : NavigationTarget::SubFrame;
        if (uri != nullptr && decideNavigation(uri, target) == NavigationDecision::OpenExternally) {
            openExternally(uri);
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

gboolean AppDelegate::loadFailed(const char* uri, GError* error) {
    loadFailed_ = true;
    if (uri == nullptr || !shouldOpenExternally(uri)) return FALSE;
    // Ignored at its response above (already opened) or stopped on purpose.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        return TRUE;
    openExternally(uri);
    return TRUE;  // no error page: the front-end stays
}

void AppDelegate::openExternally(const std::string& url) {
    bridge_->externalLinks().openExternal(url, [this](Outcome<bool> opened) {
        if (const auto* error = std::get_if<BridgeError>(&opened))
            bridge_->log().append("native.openExternal.error: " + error->description);
    });
}

}  // namespace lumox

#include "routes.hpp"

#include "subscription.hpp"
#include "text.hpp"

namespace lumox::standin {
namespace {

// The subscription download. The panel picks its writer by the "flag" input
// or the User-Agent; the stand-in writes the ClashMeta form for every client.
void serveSubscription(PanelState& state, const SubscriptionSettings& settings, const Call& call,
                       const std::string& pathToken, httplib::Response& response) {
    const std::string token = call.input.get("token").value_or(pathToken);
    if (token.empty()) return sendFail(response, 403, "token is null");
    const auto account = state.accountForSubscribeToken(token);
    if (!account) return sendFail(response, 403, "token is error");
    // Xboard app/Http/Controllers/V1/Client/ClientController.php: an unusable user gets an empty 403.
    if (!isAvailable(*account, call.now)) {
        response.status = 403;
        return response.set_content("", "text/plain");
    }

    switch (settings.failure) {
    case SubscribeFailure::NotFound: return sendRouteNotFound(response, call.request.path);
    case SubscribeFailure::ServerError: return sendServerError(response);
    case SubscribeFailure::EmptyBody:
    case SubscribeFailure::None: break;
    }
    response.set_header("subscription-userinfo", subscriptionUserInfo(*account));
    response.set_header("profile-update-interval", "24");
    response.set_header("content-disposition", std::string("attachment;filename*=UTF-8''") + rawUrlEncoded(settings.mainGroup));
    response.set_header("Cache-Control", "no-cache, private");
    const std::string body =
        settings.failure == SubscribeFailure::EmptyBody
            ? std::string()
            : clashMetaSubscription(*account, settings.nodes, call.request.get_header_value("Host"), settings.mainGroup, call.now);
    response.set_content(body, "text/yaml; charset=UTF-8");
}

}  // namespace

void addClientRoutes(Router& router, PanelState& state, const SubscriptionSettings& settings) {
    router.add("GET", "/api/v1/client/subscribe", Access::Anyone,
               [&state, &settings](const Call& call, httplib::Response& response) {
                   serveSubscription(state, settings, call, "", response);
               });
    // The panel's short link serves the same download, its token in the path.
    router.addPrefix("GET", "/s/", [&state, &settings](const Call& call, httplib::Response& response) {
        if (call.pathRest.find('/') != std::string::npos) return sendRouteNotFound(response, call.request.path);
        serveSubscription(state, settings, call, call.pathRest, response);
    });
}

}  // namespace lumox::standin

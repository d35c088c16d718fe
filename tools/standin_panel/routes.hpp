#pragma once

#include "nodes.hpp"
#include "options.hpp"
#include "router.hpp"
#include "state.hpp"

#include <vector>

namespace lumox::standin {

// The route groups follow Xboard app/Http/Routes/V1 (PassportRoute.php,
// GuestRoute.php, UserRoute.php, ClientRoute.php) and routes/web.php's
// subscribe_path short link; the /oss routes have no Xboard counterpart.

// What the subscription routes serve besides the account.
struct SubscriptionSettings {
    std::string mainGroup;  // the site's name
    std::vector<PanelNode> nodes;
    SubscribeFailure failure = SubscribeFailure::None;
};

// The site's settings the user and guest routes answer with.
struct SiteSettings {
    std::string currency;
    std::string currencySymbol;
    bool withoutAppUrl = false;
};

// POST /api/v1/passport/auth/login
void addPassportRoutes(Router& router, PanelState& state);
// GET /api/v1/guest/comm/config
void addGuestRoutes(Router& router, const SiteSettings& site);
// GET /api/v1/user/info, /getSubscribe, /resetSecurity, /comm/config
void addUserRoutes(Router& router, PanelState& state, const SiteSettings& site);
// GET /api/v1/user/ticket/fetch, POST /api/v1/user/ticket/save, /reply, /close
void addTicketRoutes(Router& router, PanelState& state);
// GET /api/v1/user/plan/fetch, /api/v1/user/order/fetch, /api/v1/user/notice/fetch
void addAccountRoutes(Router& router);
// GET /api/v1/client/subscribe and the short link /s/<token>
void addClientRoutes(Router& router, PanelState& state, const SubscriptionSettings& settings);

// GET /oss/lumox-config.json (the remote configuration document), the update
// checks /oss/update/<platform>.json, /api/v1/client/update and
// /api/v1/client/app/getVersion
void addOssRoutes(Router& router);

}  // namespace lumox::standin

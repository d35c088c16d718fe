#pragma once

#include "nodes.hpp"
#include "options.hpp"
#include "router.hpp"
#include "state.hpp"

#include <vector>

namespace lumox::standin {

// What the subscription routes serve besides the account.
struct SubscriptionSettings {
    std::vector<PanelNode> nodes;
    SubscribeFailure failure = SubscribeFailure::None;
};

// POST /api/v1/passport/auth/login
void addPassportRoutes(Router& router, PanelState& state);
// GET /api/v1/guest/comm/config
void addGuestRoutes(Router& router);
// GET /api/v1/user/info, /api/v1/user/getSubscribe
void addUserRoutes(Router& router);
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

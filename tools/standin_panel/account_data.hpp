#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace lumox::standin {

// The demo account's plan as the panel's Plan model holds it, which
// user/getSubscribe answers as it stands: prices in yuan under the period
// names of its "prices" map (Xboard app/Models/Plan.php;
// app/Http/Controllers/V1/User/UserController.php getSubscribe sets "plan" to
// Plan::find).
nlohmann::ordered_json demoPlanModel();

// What the panel sells and has sold to the demo account, as its user routes
// list them: the plans on sale (the account's own plan first) in the
// PlanResource shape, the account's orders newest first (awaiting payment,
// paid with a coupon, paid from the balance, completed, cancelled), and the
// notices on show (more than one page of them). Xboard
// app/Http/Resources/PlanResource.php, app/Http/Resources/OrderResource.php
// (app/Http/Controllers/V1/User/OrderController.php fetch: created_at DESC) and
// app/Http/Controllers/V1/User/NoticeController.php fetch (5 a page).
nlohmann::ordered_json demoPlans();
nlohmann::ordered_json demoOrders(std::int64_t userId);
nlohmann::ordered_json demoNotices();

}  // namespace lumox::standin

#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace lumox::standin {

// What the panel sells and has sold to the demo account, as its user routes
// list them: the plans on sale (the account's own plan first), the account's
// orders newest first (one awaiting payment, one completed, one cancelled),
// and the notices on show.
nlohmann::ordered_json demoPlans();
nlohmann::ordered_json demoOrders(std::int64_t userId);
nlohmann::ordered_json demoNotices();

}  // namespace lumox::standin

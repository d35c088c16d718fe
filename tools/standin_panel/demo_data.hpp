#pragma once

#include "options.hpp"
#include "state.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace lumox::standin {

// The demo account: the options' address and password, the plan, traffic
// and tokens of the panel's example answers, and an expiry one year after
// `now` unless the options set one or none. Without a plan it has no traffic
// either, as the panel leaves a user who never bought one (Xboard
// database/migrations/2023_03_19_000000_create_v2_tables.php: v2_user
// transfer_enable defaults to 0). The fields are those of app/Models/User.php.
Account demoAccount(const PanelOptions& options, std::int64_t now);

// The account's earlier tickets: one open (its last message from support) and
// one closed.
std::vector<Ticket> demoTickets(std::int64_t userId);

}  // namespace lumox::standin

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumox::standin {

// Where one subscription node points. An empty name takes the demo catalogue's
// name for that position.
struct NodeEndpoint {
    std::string name;
    std::string host;
    std::uint16_t port = 0;
};

// How the subscription download misbehaves on purpose, for tests of the
// client's failure paths.
enum class SubscribeFailure { None, NotFound, ServerError, EmptyBody };

struct PanelOptions {
    bool showHelp = false;
    std::uint16_t port = 0;  // 0: the system picks a free one
    std::string email = "alice@example.com";
    std::string password = "lumox-demo";
    std::vector<NodeEndpoint> nodes;  // empty: every node points at the panel itself
    SubscribeFailure subscribeFailure = SubscribeFailure::None;
    std::int64_t dateOffsetSeconds = 0;
    std::optional<std::int64_t> expiredAt;  // unset: one year after start
    bool neverExpires = false;              // expired_at null: the panel's "never"
    bool withoutPlan = false;
    bool banned = false;
    // The site's name (admin setting app_name), which names the subscription's main group.
    std::string appName = "XBoard";
    std::string currency = "CNY";
    std::string currencySymbol = "¥";
    bool withoutAppUrl = false;  // guest/comm/config answers app_url null
};

// Reads the command line (without the program name). Throws
// std::invalid_argument naming the option at fault.
PanelOptions parseOptions(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace lumox::standin

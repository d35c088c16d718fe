#pragma once

#include "nodes.hpp"
#include "state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumox::standin {

// The account's subscription in the panel's ClashMeta form: the general
// settings, "proxies" led by the three info entries (remaining traffic, days
// to the next reset, expiry; copies of the first node under those names), the
// groups `mainGroup` (select, named after the site), 自动选择 (url-test) and 故障转移 (fallback) each
// listing every proxy, and rules that start with the subscription host going
// DIRECT and end with MATCH. Each proxy and group is one flow map on one line.
// `host` is the request's Host header ("" when it had none); `nodes` is never
// empty.
std::string clashMetaSubscription(const Account& account, const std::vector<PanelNode>& nodes, const std::string& host,
                                  const std::string& mainGroup, std::int64_t now);

// The "subscription-userinfo" header value; a never-expiring account's
// expire is empty, as PHP writes null into the text (Xboard app/Protocols/ClashMeta.php).
std::string subscriptionUserInfo(const Account& account);

// Days to the account's next monthly traffic reset, none without a plan or
// once it expired.
std::optional<std::int64_t> resetDays(const Account& account, std::int64_t now);

}  // namespace lumox::standin

#pragma once

#include <string>

namespace lumox::testing {

// A GET /proxies reply as the core answers it: `nodes` nodes and `groups`
// selector groups that each list an automatic group and every node, the
// automatic group itself, GLOBAL listing the groups, DIRECT and REJECT. With
// `withNotices`, the subscription's notice pseudo-nodes (remaining traffic,
// expiry) are among the nodes and the automatic group is what the groups
// have selected, so hiding has work to do.
std::string generatedProxiesReply(int nodes, int groups, bool withNotices = true);

}  // namespace lumox::testing

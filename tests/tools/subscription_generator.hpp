#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumox::fixtures {

// The name the panel gives the service, and so its main select group.
inline constexpr const char* appName = "Lumox";

// How a generated subscription is laid out. The text is what the panel's
// Clash Meta protocol answers: its template parsed and dumped again with
// inline level 2 and indent 4, so that every proxy, group and rule is one
// line under a 4-space indent, every proxy and group a flow map; the notice
// pseudo-nodes (copies of the first node under another name) come first, and
// every group lists every node after the members its template gave it.
struct SubscriptionShape {
    std::uint64_t seed = 1;
    std::size_t nodes = 30;
    // Rules between the subscription-domain rule and the closing GEOIP and
    // MATCH rules.
    std::size_t rules = 300;
    // Select groups after the template's own, each listing every node.
    std::size_t extraGroups = 0;
    // An administrator's own template: more top-level keys, a tun block and
    // service groups that list the main and automatic groups.
    bool customTemplate = false;
};

std::string panelSubscription(const SubscriptionShape& shape);

struct FixtureFile {
    std::string name;
    std::string bytes;
};

// Every file the generator writes into tests/fixtures/subscriptions/, in a
// fixed order, the same bytes on every run.
std::vector<FixtureFile> generatedFixtures();

// A subscription whose one group line is at least `bytes` long: a select
// group listing thousands of nodes, with a hidden member after every tenth.
std::string singleLongLineSubscription(std::size_t bytes);

}  // namespace lumox::fixtures

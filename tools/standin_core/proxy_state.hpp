#pragma once

#include "standin_core/core_config.hpp"
#include "standin_core/go_json.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumox::standin {

// What a delay test of an entry connects to.
struct ProbeTarget {
    enum class Kind {
        Endpoint,     // the node's server and port
        TestUrlHost,  // DIRECT: the test URL's own host and port
        Fail,         // the entry cannot carry the test (REJECT, COMPATIBLE, PASS, dns, UDP-only nodes)
        Drop,         // REJECT-DROP: nothing ever answers
    };
    Kind kind = Kind::Fail;
    std::string host;
    std::int64_t port = 0;
};

enum class SelectOutcome { Selected, Unknown, NotSelectable, NotMember };

// Every proxy, group and built-in entry of the running configuration, with the
// choices made through the controller and the delay tests' results. All
// members are safe to call from several threads. What it answers is mihomo
// hub/route/proxies.go getProxies / getProxy over adapter/adapter.go MarshalJSON.
class ProxyState {
public:
    explicit ProxyState(const CoreConfig& config);

    // Replaces the configuration (a reload). Test results start afresh; group
    // choices come back when the configuration keeps `profile.store-selected`
    // and the chosen member still exists (mihomo component/profile/cachefile/cache.go).
    void replace(const CoreConfig& config);

    // {"proxies":{...}} with every entry.
    GoValue allEntries() const;
    // One entry, or nothing when the name is unknown.
    std::optional<GoValue> entry(std::string_view name) const;
    bool contains(std::string_view name) const;

    // Chooses member in a Selector (its `now`) or fixes it in a URLTest or
    // Fallback group.
    SelectOutcome select(std::string_view group, const std::string& member);
    // Clears a URLTest or Fallback group's fixed member; false for other
    // entries and unknown names.
    bool unfix(std::string_view group);

    // What a delay test of the entry dials; Fail for an unknown name.
    ProbeTarget probeTarget(std::string_view name) const;
    // Records a test of the named entry against url; delay 0 means it failed.
    void recordDelay(std::string_view name, const std::string& url, std::uint16_t delay);

private:
    struct DelayRecord {
        std::chrono::system_clock::time_point time;
        std::uint16_t delay;
    };
    struct Health {
        bool alive = true;
        std::deque<DelayRecord> history;
    };
    struct EntryState {
        enum class Kind { Builtin, Node, Group } kind;
        std::size_t index;  // into builtin names, config_.proxies or groups_
        std::string id;     // groups have none
        Health health;
        std::map<std::string, Health> perUrl;
    };
    struct GroupState {
        ProxyGroup definition;
        std::string choice;  // Selector: the chosen member; URLTest/Fallback: the fixed one
    };

    void build(const CoreConfig& config);
    // name must be an entry of the current configuration.
    const EntryState& at(std::string_view name) const;
    // nullptr for unknown names and entries that are not groups.
    GroupState* groupOf(std::string_view name);
    bool aliveOf(const std::string& name) const;
    // The member a group currently sends traffic through.
    std::string currentOf(const GroupState& group) const;
    bool udpOf(const std::string& name) const;
    GoValue render(const std::string& name, const EntryState& state) const;

    mutable std::mutex mutex_;
    CoreConfig config_;
    std::vector<GroupState> groups_;
    std::map<std::string, EntryState, std::less<>> entries_;
    std::map<std::string, std::string, std::less<>> storedChoices_;
};

}  // namespace lumox::standin

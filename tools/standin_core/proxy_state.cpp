#include "standin_core/proxy_state.hpp"

#include "standin_core/time_text.hpp"
#include "standin_core/uuid.hpp"

#include <algorithm>

namespace lumox::standin {
namespace {

constexpr std::size_t historyLimit = 10;  // mihomo adapter/adapter.go defaultHistoriesNum

// Controller type names of the built-in entries, in builtinProxyNames order
// (mihomo constant/adapters.go AdapterType.String).
constexpr std::array<std::string_view, 5> builtinTypeNames = {"Direct", "Reject", "RejectDrop", "Compatible", "Pass"};

// The groups that implement SelectAble (mihomo adapter/outboundgroup selector.go,
// urltest.go, fallback.go Set), which hub/route/proxies.go updateProxy needs.
bool selectable(GroupKind kind) {
    return kind == GroupKind::Selector || kind == GroupKind::UrlTest || kind == GroupKind::Fallback;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

ProxyState::ProxyState(const CoreConfig& config) { build(config); }

void ProxyState::replace(const CoreConfig& config) {
    std::lock_guard lock(mutex_);
    build(config);
}

void ProxyState::build(const CoreConfig& config) {
    config_ = config;
    if (!config_.storeSelected) storedChoices_.clear();
    groups_.clear();
    entries_.clear();
    for (std::size_t i = 0; i < builtinProxyNames.size(); ++i)
        entries_.emplace(builtinProxyNames[i], EntryState{EntryState::Kind::Builtin, i, randomUuid(), {}, {}});
    for (std::size_t i = 0; i < config_.proxies.size(); ++i)
        entries_.emplace(config_.proxies[i].name, EntryState{EntryState::Kind::Node, i, randomUuid(), {}, {}});
    for (const auto& group : config_.groups) groups_.push_back({group, ""});

    const bool globalDefined = std::any_of(config_.groups.begin(), config_.groups.end(),
                                           [](const ProxyGroup& group) { return group.name == globalGroupName; });
    if (!globalDefined) {
        // GLOBAL lists DIRECT and REJECT, then every proxy and every group in file order
        // (mihomo config/config.go parseProxies: proxyList behind a Selector named GLOBAL).
        ProxyGroup global;
        global.name = globalGroupName;
        global.members = {"DIRECT", "REJECT"};
        for (const auto& node : config_.proxies) global.members.push_back(node.name);
        for (const auto& group : config_.groups) global.members.push_back(group.name);
        groups_.push_back({global, ""});
    }
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        GroupState& group = groups_[i];
        entries_.emplace(group.definition.name, EntryState{EntryState::Kind::Group, i, "", {}, {}});
        auto stored = storedChoices_.find(group.definition.name);
        if (stored != storedChoices_.end() && listed(group.definition.members, stored->second))
            group.choice = stored->second;
    }
}

const ProxyState::EntryState& ProxyState::at(std::string_view name) const { return entries_.find(name)->second; }

ProxyState::GroupState* ProxyState::groupOf(std::string_view name) {
    auto found = entries_.find(name);
    if (found == entries_.end() || found->second.kind != EntryState::Kind::Group) return nullptr;
    return &groups_[found->second.index];
}

bool ProxyState::aliveOf(const std::string& name) const { return at(name).health.alive; }

std::string ProxyState::currentOf(const GroupState& group) const {
    const auto& members = group.definition.members;
    switch (group.definition.kind) {
        case GroupKind::Selector:
            // mihomo adapter/outboundgroup/selector.go selectedProxy: else the first.
            return listed(members, group.choice) ? group.choice : members.front();
        case GroupKind::UrlTest:
        case GroupKind::Fallback:
        case GroupKind::LoadBalance: {
            // The fixed member while it is alive, else the first alive member.
            // No background health checks run, so untested members count as alive.
            if (!group.choice.empty() && aliveOf(group.choice)) return group.choice;
            auto alive = std::find_if(members.begin(), members.end(), [&](const auto& name) { return aliveOf(name); });
            return alive != members.end() ? *alive : members.front();
        }
        case GroupKind::Relay:
            break;
    }
    // A relay dials its first hop first.
    return members.front();
}

bool ProxyState::udpOf(const std::string& name) const {
    const EntryState& state = at(name);
    switch (state.kind) {
        case EntryState::Kind::Builtin: return true;
        case EntryState::Kind::Node: return config_.proxies[state.index].udp;
        case EntryState::Kind::Group: break;
    }
    const GroupState& group = groups_[state.index];
    if (group.definition.disableUdp || group.definition.kind == GroupKind::Relay) return false;
    if (group.definition.kind == GroupKind::LoadBalance) return true;
    return udpOf(currentOf(group));
}

// The fields of mihomo adapter/adapter.go Proxy.MarshalJSON over
// adapter/outbound/base.go Base.MarshalJSON (type, id), and for groups those of
// adapter/outboundgroup selector.go, urltest.go, fallback.go, loadbalance.go
// and relay.go MarshalJSON.
GoValue ProxyState::render(const std::string& name, const EntryState& state) const {
    const auto historyOf = [](const Health& health) {
        GoValue list = GoValue::array();
        for (const auto& record : health.history) {
            GoValue item = GoValue::object();
            item["time"] = goTimeText(record.time);
            item["delay"] = record.delay;
            list.push_back(std::move(item));
        }
        return list;
    };
    std::map<std::string, GoValue> extra;
    for (const auto& [url, health] : state.perUrl) {
        GoValue item = GoValue::object();
        item["alive"] = health.alive;
        item["history"] = historyOf(health);
        extra[url] = std::move(item);
    }
    std::map<std::string, GoValue> fields = {
        {"alive", state.health.alive}, {"dialer-proxy", ""},        {"extra", goMap(extra)},
        {"history", historyOf(state.health)}, {"interface", ""},    {"mptcp", false},
        {"name", name},                {"routing-mark", 0},         {"smux", false},
        {"tfo", false},                {"udp", udpOf(name)},        {"uot", false},
        {"xudp", false}};
    switch (state.kind) {
        case EntryState::Kind::Builtin:
            fields["type"] = builtinTypeNames[state.index];
            fields["id"] = state.id;
            break;
        case EntryState::Kind::Node: {
            const ProxyNode& node = config_.proxies[state.index];
            fields["type"] = node.typeName;
            fields["id"] = state.id;
            fields["dialer-proxy"] = node.dialerProxy;
            fields["interface"] = node.interfaceName;
            fields["routing-mark"] = node.routingMark;
            fields["mptcp"] = node.mptcp;
            fields["smux"] = node.smux;
            fields["tfo"] = node.tfo;
            fields["uot"] = node.uot;
            fields["xudp"] = node.xudp;
            break;
        }
        case EntryState::Kind::Group: {
            const GroupState& group = groups_[state.index];
            const ProxyGroup& definition = group.definition;
            fields["type"] = groupTypeName(definition.kind);
            fields["all"] = definition.members;
            fields["hidden"] = definition.hidden;
            fields["icon"] = definition.icon;
            if (definition.kind != GroupKind::LoadBalance && definition.kind != GroupKind::Relay)
                fields["now"] = currentOf(group);
            if (definition.kind == GroupKind::UrlTest || definition.kind == GroupKind::Fallback)
                fields["fixed"] = group.choice;
            if (definition.kind != GroupKind::Selector && definition.kind != GroupKind::Relay) {
                fields["testUrl"] = definition.testUrl;
                fields["expectedStatus"] = definition.expectedStatus;
            }
            break;
        }
    }
    return goMap(fields);
}

GoValue ProxyState::allEntries() const {
    std::lock_guard lock(mutex_);
    std::map<std::string, GoValue> proxies;
    for (const auto& [name, state] : entries_) proxies[name] = render(name, state);
    GoValue body = GoValue::object();
    body["proxies"] = goMap(proxies);
    return body;
}

std::optional<GoValue> ProxyState::entry(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(name);
    if (found == entries_.end()) return std::nullopt;
    return render(found->first, found->second);
}

bool ProxyState::contains(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return entries_.contains(name);
}

SelectOutcome ProxyState::select(std::string_view name, const std::string& member) {
    std::lock_guard lock(mutex_);
    // The controller has looked the name up already; a reload in between may
    // have removed it.
    if (!entries_.contains(name)) return SelectOutcome::Unknown;
    GroupState* group = groupOf(name);
    if (group == nullptr || !selectable(group->definition.kind)) return SelectOutcome::NotSelectable;
    if (!listed(group->definition.members, member)) return SelectOutcome::NotMember;
    group->choice = member;
    if (config_.storeSelected) storedChoices_[group->definition.name] = member;
    return SelectOutcome::Selected;
}

// mihomo hub/route/proxies.go unfixedProxy: a SelectAble group other than a Selector.
bool ProxyState::unfix(std::string_view name) {
    std::lock_guard lock(mutex_);
    GroupState* group = groupOf(name);
    if (group == nullptr) return false;
    if (group->definition.kind != GroupKind::UrlTest && group->definition.kind != GroupKind::Fallback) return false;
    group->choice.clear();
    storedChoices_.erase(group->definition.name);
    return true;
}

ProbeTarget ProxyState::probeTarget(std::string_view name) const {
    std::lock_guard lock(mutex_);
    if (!entries_.contains(name)) return {};
    std::string current(name);
    // Groups form no loops (the configuration was checked), so this ends.
    while (at(current).kind == EntryState::Kind::Group) current = currentOf(groups_[at(current).index]);
    const EntryState& state = at(current);
    ProbeTarget target;
    if (state.kind == EntryState::Kind::Builtin) {
        if (current == "DIRECT") target.kind = ProbeTarget::Kind::TestUrlHost;
        else if (current == "REJECT-DROP") target.kind = ProbeTarget::Kind::Drop;
        return target;
    }
    const ProxyNode& node = config_.proxies[state.index];
    if (node.typeName == "Direct") {
        target.kind = ProbeTarget::Kind::TestUrlHost;
    } else if (node.udpTransport) {
        // A TCP connect to a QUIC or WireGuard server says nothing about the
        // node: the test fails as the real core's does for a dead node.
        target.kind = ProbeTarget::Kind::Fail;
    } else if (!node.server.empty()) {
        target.kind = ProbeTarget::Kind::Endpoint;
        target.host = node.server;
        target.port = node.port;
    }
    return target;
}

void ProxyState::recordDelay(std::string_view name, const std::string& url, std::uint16_t delay) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(name);
    if (found == entries_.end()) return;  // gone in a reload while the test ran
    const DelayRecord record{std::chrono::system_clock::now(), delay};
    for (Health* health : {&found->second.health, &found->second.perUrl[url]}) {
        health->alive = delay > 0;
        health->history.push_back(record);
        if (health->history.size() > historyLimit) health->history.pop_front();
    }
}

}  // namespace lumox::standin

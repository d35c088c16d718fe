/*
 * Turns the proxies and proxy groups of a parsed YAML configuration into CoreConfig entries and
 * checks the rules against them, throwing ConfigError at the first mistake. One set of known names
 * runs through the work: it starts with the built-in names, grows with each proxy and then each
 * group, and decides which rule targets exist. This fixes the order proxies, groups, rules. Groups
 * are first read as drafts and then built in dependency order, because a group may list another
 * that stands further down the file. Rules are checked here but not stored.
 */
#include "standin_core/proxy_config.hpp"

#include "standin_core/geo_rules.hpp"
#include "standin_core/yaml_values.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <map>
#include <set>

namespace lumox::standin {
namespace {

using NameSet = std::set<std::string, std::less<>>;

// The views refer to string literals in the table below, so they stay valid for the whole run.
// With alwaysUdp set, a node's own `udp` setting no longer matters.
struct ProtocolInfo {
    std::string_view typeName;
    std::vector<std::string_view> required;  // settings besides `name`
    bool alwaysUdp;
};

// The protocols the core accepts, with the controller's spelling and the
// settings it cannot do without (mihomo adapter/parser.go ParseProxy, anytls
// on the Alpha branch; names from constant/adapters.go AdapterType.String;
// the required settings are among the option structs' fields without
// omitempty in adapter/outbound/*.go, which structure.go Decode demands).
const std::map<std::string, ProtocolInfo, std::less<>>& protocols() {
    // Built on the first call and shared afterwards. An empty list, as for direct, means that
    // nothing besides the name is required.
    static const std::map<std::string, ProtocolInfo, std::less<>> table = {
        {"ss", {"Shadowsocks", {"server", "port", "cipher", "password"}, false}},
        {"ssr", {"ShadowsocksR", {"server", "port", "cipher", "password", "obfs", "protocol"}, false}},
        {"snell", {"Snell", {"server", "port", "psk"}, false}},
        {"socks5", {"Socks5", {"server", "port"}, false}},
        {"http", {"Http", {"server", "port"}, false}},
        {"vmess", {"Vmess", {"server", "port", "uuid", "alterId", "cipher"}, false}},
        {"vless", {"Vless", {"server", "port", "uuid"}, false}},
        {"trojan", {"Trojan", {"server", "port", "password"}, false}},
        {"hysteria", {"Hysteria", {"server", "port"}, true}},
        {"hysteria2", {"Hysteria2", {"server", "port"}, true}},
        {"wireguard", {"WireGuard", {"private-key"}, true}},
        {"tuic", {"Tuic", {"server", "port"}, true}},
        {"ssh", {"Ssh", {"server", "port"}, false}},
        {"mieru", {"Mieru", {"server", "username", "password"}, false}},
        {"anytls", {"AnyTLS", {"server", "port", "password"}, false}},
        {"direct", {"Direct", {}, true}},
        {"dns", {"Dns", {}, true}},
    };
    return table;
}

// Group options whose effect (filtering, pulling in every proxy) the
// stand-in does not reproduce; it refuses them rather than list other members.
constexpr std::array<std::string_view, 6> unsupportedGroupOptions = {
    "filter", "exclude-filter", "exclude-type", "include-all", "include-all-proxies", "include-all-providers"};

// A key written without a value, such as `server:`, is null and counts as missing. The order of
// the two tests matters: an absent key yields an invalid node, on which IsNull throws.
bool present(const YAML::Node& map, std::string_view key) {
    const YAML::Node value = map[std::string(key)];
    return value && !value.IsNull();
}

// The proxy settings decoder converts numbers given as text, as the core's
// weakly typed decoder does (mihomo common/structure/structure.go decodeInt:
// "'%s' expected type '%s', got unconvertible type '%s'").
std::int64_t weakInt(const YAML::Node& value, std::string_view key, const std::string& context) {
    if (value.IsScalar()) {
        // The whole text has to be a decimal number: "443" gives 443, while "443a", "4.5", "+443"
        // and an empty text are refused, as is a number that does not fit 64 bits.
        const std::string& text = value.Scalar();
        std::int64_t number = 0;
        auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (status == std::errc() && end == text.data() + text.size()) return number;
    }
    throw ConfigError(context + "'" + std::string(key) + "' expected type 'int', got unconvertible type '" +
                      yamlvalue::resolvedTag(value) + "'");
}

// A missing key reads as false.
bool weakBool(const YAML::Node& map, const char* key) {
    const YAML::Node value = map[key];
    return value && yamlvalue::readBool(value);
}

// A missing key reads as an empty string, so callers cannot tell it from an empty value.
std::string weakString(const YAML::Node& map, const char* key) {
    const YAML::Node value = map[key];
    return value ? yamlvalue::readString(value) : std::string();
}

// index counts from 0 and goes into the messages, so a second entry without a type gives "proxy 1:
// missing type". Type, name and required settings are checked in that order before any field is
// filled.
ProxyNode parseProxy(const YAML::Node& mapping, std::size_t index) {
    // mihomo config/config.go parseProxies: "proxy %d: %w"; adapter/parser.go
    // "missing type" and "unsupport proxy type: %s"; common/structure/structure.go
    // Decode "key '%s' missing".
    const std::string context = "proxy " + std::to_string(index) + ": ";
    if (!mapping.IsMap()) yamlvalue::failUnmarshal(mapping, "map[string]interface {}");
    const YAML::Node type = mapping["type"];
    // The tag test makes an unquoted number, as in `type: 123`, count as missing.
    if (!type || !type.IsScalar() || yamlvalue::resolvedTag(type) != "!!str")
        throw ConfigError(context + "missing type");
    const auto protocol = protocols().find(type.Scalar());
    if (protocol == protocols().end()) throw ConfigError(context + "unsupport proxy type: " + type.Scalar());
    const ProtocolInfo& info = protocol->second;
    if (!present(mapping, "name")) throw ConfigError(context + "key 'name' missing");
    for (std::string_view key : info.required)
        if (!present(mapping, key)) throw ConfigError(context + "key '" + std::string(key) + "' missing");

    ProxyNode node;
    node.name = yamlvalue::readString(mapping["name"]);
    node.typeName = info.typeName;
    node.server = weakString(mapping, "server");
    if (const YAML::Node port = mapping["port"]) node.port = weakInt(port, "port", context);
    // The protocol decides first: a tuic node gets udp even with `udp: false`, an ss node only
    // when it asks for it.
    node.udp = info.alwaysUdp || weakBool(mapping, "udp");
    // Not the same set as alwaysUdp: direct and dns have that flag but are absent here.
    static const NameSet overUdp = {"hysteria", "hysteria2", "tuic", "wireguard"};
    node.udpTransport = overUdp.contains(type.Scalar());
    node.uot = weakBool(mapping, "udp-over-tcp");
    const std::string packetEncoding = weakString(mapping, "packet-encoding");
    // The two defaults are opposite: with neither setting given, a vless node gets xudp and a
    // vmess node does not. Other protocols keep the field's default.
    if (type.Scalar() == "vless") node.xudp = packetEncoding != "packetaddr" && packetEncoding != "packet";
    else if (type.Scalar() == "vmess") node.xudp = weakBool(mapping, "xudp") || packetEncoding == "xudp";
    node.tfo = weakBool(mapping, "tfo");
    node.mptcp = weakBool(mapping, "mptcp");
    // A smux value that is not a mapping is passed over without an error.
    if (const YAML::Node smux = mapping["smux"]; smux && smux.IsMap()) node.smux = weakBool(smux, "enabled");
    node.interfaceName = weakString(mapping, "interface-name");
    if (const YAML::Node mark = mapping["routing-mark"]) node.routingMark = weakInt(mark, "routing-mark", context);
    node.dialerProxy = weakString(mapping, "dialer-proxy");
    return node;
}

// A group as read from the file, before its references are checked. mapping points into the vector
// held by parseGroups, so that vector must outlive the draft and must not grow meanwhile.
struct GroupDraft {
    const YAML::Node* mapping;
    std::string name;
    std::vector<std::string> members;  // `proxies:`
    std::vector<std::string> providers;  // `use:`
};

std::vector<std::string> stringList(const YAML::Node& mapping, const char* key) {
    const YAML::Node value = mapping[key];
    return value ? yamlvalue::readStringList(value) : std::vector<std::string>();
}

// Orders groups so that every group comes after the groups it lists (the core
// builds them in that order), keeping file order among independent groups
// (mihomo config/utils.go proxyGroupsDagSort, with its wording).
std::vector<const GroupDraft*> dependencyOrder(const std::vector<GroupDraft>& drafts) {
    // Holds group names only, so a member found here is a dependency and any other member never
    // delays a group. These pointers and the returned ones refer to elements of drafts, which must
    // stay in place while the order is in use.
    std::map<std::string, const GroupDraft*, std::less<>> byName;
    for (const auto& draft : drafts) {
        if (!byName.emplace(draft.name, &draft).second)
            throw ConfigError("ProxyGroup " + draft.name + ": duplicate group name");
    }
    std::vector<const GroupDraft*> order;
    NameSet placed;
    std::vector<const GroupDraft*> pending;
    for (const auto& draft : drafts) pending.push_back(&draft);
    while (!pending.empty()) {
        // Picks the first group in file order whose listed groups are all placed, then searches
        // again from the start. If A lists B, while B and C list only DIRECT, A has to wait: the
        // order becomes B, A, C.
        auto ready = std::find_if(pending.begin(), pending.end(), [&](const GroupDraft* draft) {
            return std::all_of(draft->members.begin(), draft->members.end(), [&](const std::string& member) {
                return !byName.contains(member) || placed.contains(member);
            });
        });
        // Groups are left but none can be placed, so some of them form a cycle; a group that lists
        // itself ends here too. The message names all groups still pending, including those that
        // merely depend on the cycle.
        if (ready == pending.end()) {
            std::string names;
            for (const GroupDraft* draft : pending) names += (names.empty() ? "" : " ") + draft->name;
            throw ConfigError("loop is detected in ProxyGroup, please check following ProxyGroups: [" + names + "]");
        }
        // Both uses of ready have to come before the erase, which invalidates the iterator.
        placed.insert((*ready)->name);
        order.push_back(*ready);
        pending.erase(ready);
    }
    return order;
}

// knownNames holds all group names from the start, not just those already built. The checks run
// before the group is filled in, so a mistake leaves no half-built group behind.
ProxyGroup buildGroup(const GroupDraft& draft, const NameSet& knownNames, const NameSet& providers) {
    const YAML::Node& mapping = *draft.mapping;
    // mihomo adapter/outboundgroup/parser.go ParseProxyGroup: "%s: %w" with
    // errType, errMissProxy and getProxies' "'%s' not found".
    const std::string prefix = draft.name + ": ";
    static const std::map<std::string, GroupKind, std::less<>> kinds = {{"select", GroupKind::Selector},
                                                                        {"url-test", GroupKind::UrlTest},
                                                                        {"fallback", GroupKind::Fallback},
                                                                        {"load-balance", GroupKind::LoadBalance},
                                                                        {"relay", GroupKind::Relay}};
    const std::string type = weakString(mapping, "type");
    const auto kind = kinds.find(type);
    if (kind == kinds.end()) throw ConfigError(prefix + "unsupported type: " + type);
    // Presence alone decides, so even `include-all: false` is refused; a null value counts as
    // absent.
    for (std::string_view option : unsupportedGroupOptions)
        if (present(mapping, option))
            throw ConfigError(prefix + "option '" + std::string(option) + "' is not supported by the stand-in core");
    // An empty list counts as none, so `proxies: []` without `use` fails here as well.
    if (draft.members.empty() && draft.providers.empty()) throw ConfigError(prefix + "`use` or `proxies` missing");
    for (const auto& provider : draft.providers)
        if (!providers.contains(provider)) throw ConfigError(prefix + "'" + provider + "' not found");
    for (const auto& member : draft.members)
        if (!knownNames.contains(member)) throw ConfigError(prefix + "'" + member + "' not found");

    ProxyGroup group;
    group.name = draft.name;
    group.kind = kind->second;
    // A group that names only providers gets the single member COMPATIBLE, so members is never
    // empty. If it lists proxies too, those alone become its members.
    group.members = draft.members.empty() ? std::vector<std::string>{"COMPATIBLE"} : draft.members;
    // An absent or empty url keeps the field's default, and the same goes for expected-status
    // below.
    if (const std::string url = weakString(mapping, "url"); !url.empty()) group.testUrl = url;
    if (const std::string expected = weakString(mapping, "expected-status"); !expected.empty())
        group.expectedStatus = expected;
    group.hidden = weakBool(mapping, "hidden");
    group.icon = weakString(mapping, "icon");
    group.disableUdp = weakBool(mapping, "disable-udp");
    return group;
}

// names arrives with the built-in and proxy names and leaves with the group names added, which
// checkRules needs.
void parseGroups(const YAML::Node& root, CoreConfig& config, NameSet& names) {
    const YAML::Node section = root["proxy-groups"];
    if (!section) return;
    yamlvalue::requireSequence(section, "[]map[string]interface {}");
    // Only the providers' names are collected, to check the `use:` lists against.
    NameSet providers;
    if (const YAML::Node declared = root["proxy-providers"]; declared && declared.IsMap())
        for (const auto& entry : declared) providers.insert(entry.first.Scalar());

    // Gives the drafts stable elements to point at: the vector is complete before the first
    // pointer is taken and is not resized afterwards.
    std::vector<YAML::Node> mappings(section.begin(), section.end());
    std::vector<GroupDraft> drafts;
    for (std::size_t index = 0; index < mappings.size(); ++index) {
        const YAML::Node& mapping = mappings[index];
        if (!mapping.IsMap()) yamlvalue::failUnmarshal(mapping, "map[string]interface {}");
        const YAML::Node name = mapping["name"];
        // mihomo config/config.go parseProxies: "proxy group %d: missing name".
        if (!name || !name.IsScalar() || yamlvalue::resolvedTag(name) != "!!str")
            throw ConfigError("proxy group " + std::to_string(index) + ": missing name");
        drafts.push_back({&mapping, name.Scalar(), stringList(mapping, "proxies"), stringList(mapping, "use")});
    }
    NameSet groupNames;
    for (const auto& draft : drafts) groupNames.insert(draft.name);
    // A separate copy, so that members can refer to any group while names still grows one group at
    // a time. Adding all groups to names here would make the duplicate check below fail for each
    // of them.
    NameSet knownNames = names;
    knownNames.insert(groupNames.begin(), groupNames.end());

    std::map<std::string, ProxyGroup, std::less<>> built;
    // Counts in dependency order, not file order: if the first group lists the second, a mistake
    // in the second is reported as "proxy group[0]".
    std::size_t position = 0;
    for (const GroupDraft* draft : dependencyOrder(drafts)) {
        try {
            ProxyGroup group = buildGroup(*draft, knownNames, providers);
            built.emplace(group.name, std::move(group));
        } catch (const ConfigError& error) {
            throw ConfigError("proxy group[" + std::to_string(position) + "]: " + error.what());
        }
        // dependencyOrder has already refused two groups of one name, so a failed insert here
        // means a clash with a proxy or a built-in name.
        if (!names.insert(draft->name).second) throw ConfigError("proxy group " + draft->name + ": the duplicate name");
        ++position;
    }
    // Restores file order. Group names are unique by now, so each built group is moved out just
    // once.
    for (const auto& draft : drafts) config.groups.push_back(std::move(built.at(draft.name)));
}

// Strips spaces and tabs at the ends only, so "  a b " gives "a b". Blank text needs its own
// return, because substr throws when its start is npos.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The part of a rule the core routes to: the last field of logic and regex
// rules, the second of MATCH, otherwise the third (or the second when the
// rule has only two). mihomo config/config.go parseRules, with its wording.
void checkRules(const YAML::Node& root, const NameSet& names) {
    const YAML::Node rules = root["rules"];
    if (!rules) return;
    const std::vector<std::string> lines = yamlvalue::readStringList(rules);
    NameSet subRules;
    if (const YAML::Node declared = root["sub-rules"]; declared && declared.IsMap())
        for (const auto& entry : declared) subRules.insert(entry.first.Scalar());
    // The middle of these rules may itself hold commas, so counting from the front would miss the
    // target. "AND,((DOMAIN,a.com),(NETWORK,UDP)),DIRECT" splits into six fields, of which the
    // last is the target.
    static const NameSet lastFieldTarget = {"NOT",         "OR",           "AND", "SUB-RULE", "DOMAIN-REGEX",
                                            "PROCESS-NAME-REGEX", "PROCESS-PATH-REGEX"};
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        std::vector<std::string> fields;
        std::size_t start = 0;
        // The text after the last comma is added once the loop ends, so even an empty line gives
        // one field and fields[0] exists.
        for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            fields.push_back(trimmed(line.substr(start, comma - start)));
        fields.push_back(trimmed(line.substr(start)));
        std::string kind = fields[0];
        // The kind matches in any letter case, while the target has to match exactly. The cast to
        // unsigned char is needed because toupper is undefined for the negative values that char
        // may hold for non-ASCII text.
        for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string where = "rules[" + std::to_string(index) + "] [" + line + "] error: ";
        std::string target;
        if (lastFieldTarget.contains(kind)) {
            target = fields.back();
        } else {
            if (fields.size() < 2) throw ConfigError(where + "format invalid");
            // "MATCH,DIRECT" takes the second field; "GEOIP,CN,DIRECT,no-resolve" takes the third,
            // so trailing options are not mistaken for the target.
            target = (kind == "MATCH" || fields.size() == 2) ? fields[1] : fields[2];
        }
        // Only a SUB-RULE may name something that is neither a proxy nor a group, provided it is a
        // key of `sub-rules`.
        if (!names.contains(target)) {
            if (kind != "SUB-RULE") throw ConfigError(where + "proxy [" + target + "] not found");
            if (!subRules.contains(target)) throw ConfigError(where + "sub-rule [" + target + "] not found");
        }
        // mihomo config/config.go: the rule itself is parsed (its database loaded) once its target is known.
        if (fields.size() >= 2) checkGeoDataRule(kind, fields[1], where);
    }
}

}  // namespace

// Appends to config as it goes, so after a ConfigError config may already hold some of the
// proxies.
void parseProxySection(const YAML::Node& root, CoreConfig& config) {
    // Starting from the built-in names makes a proxy that reuses one of them a duplicate.
    NameSet names(builtinProxyNames.begin(), builtinProxyNames.end());
    if (const YAML::Node proxies = root["proxies"]) {
        yamlvalue::requireSequence(proxies, "[]map[string]interface {}");
        // Repeated keys are refused before any entry is read, since a lookup by key returns a
        // single value and would hide the other.
        yamlvalue::rejectRepeatedKeys(proxies);
        std::size_t index = 0;
        for (const auto& mapping : proxies) {
            ProxyNode node = parseProxy(mapping, index++);
            // mihomo config/config.go parseProxies: "proxy %s is the duplicate name".
            if (!names.insert(node.name).second) throw ConfigError("proxy " + node.name + " is the duplicate name");
            config.proxies.push_back(std::move(node));
        }
    }
    if (const YAML::Node groups = root["proxy-groups"]) yamlvalue::rejectRepeatedKeys(groups);
    parseGroups(root, config, names);
    // Added after the groups are done, so this insert serves rule targets and not group members.
    // Its result is ignored, so a configured group may already have this name.
    names.insert(std::string(globalGroupName));
    checkRules(root, names);
}

}  // namespace lumox::standin

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumox::standin {

// mihomo tunnel/mode.go ModeMapping, looked up lower-cased.
enum class Mode { Rule, Global, Direct };
std::string_view modeText(Mode mode);
// "rule", "global" or "direct" in any letter case.
std::optional<Mode> modeFromText(std::string_view text);

// "debug", "info", "warning", "error" or "silent" in any letter case, lower-cased
// (mihomo log/level.go LogLevelMapping).
std::optional<std::string> logLevelFromText(std::string_view text);
// "gVisor", "System" or "Mixed" for any letter case of those names (mihomo
// constant/tun.go StackTypeMapping and TUNStack.String).
std::optional<std::string> tunStackFromText(std::string_view text);

// Entries that exist in every configuration (mihomo config/config.go
// parseProxies); the test URL is constant/adapters.go DefaultTestURL.
inline constexpr std::array<std::string_view, 5> builtinProxyNames = {"DIRECT", "REJECT", "REJECT-DROP",
                                                                      "COMPATIBLE", "PASS"};
inline constexpr std::string_view globalGroupName = "GLOBAL";
inline constexpr std::string_view defaultTestUrl = "https://www.gstatic.com/generate_204";

// One entry of `proxies:`. Only what the controller reports or the delay
// probe needs is kept; the protocol settings are checked for presence only.
struct ProxyNode {
    std::string name;
    // As the controller spells it: "Shadowsocks", "Vless"... (mihomo
    // constant/adapters.go AdapterType.String).
    std::string typeName;
    std::string server;    // empty for types without a server (direct, dns)
    std::int64_t port = 0;
    bool udp = false;
    bool uot = false;
    bool xudp = false;
    bool tfo = false;
    bool mptcp = false;
    bool smux = false;
    std::string interfaceName;
    std::int64_t routingMark = 0;
    std::string dialerProxy;
    // Its protocol runs over UDP (QUIC or WireGuard), which the stand-in
    // cannot carry: it neither forwards nor measures through such a node.
    bool udpTransport = false;
};

// mihomo adapter/outboundgroup/parser.go ParseProxyGroup: select, url-test,
// fallback, load-balance, relay.
enum class GroupKind { Selector, UrlTest, Fallback, LoadBalance, Relay };
std::string_view groupTypeName(GroupKind kind);

// One entry of `proxy-groups:`.
struct ProxyGroup {
    std::string name;
    GroupKind kind = GroupKind::Selector;
    // Member names in file order; ["COMPATIBLE"] when only providers were named
    // (the stand-in does not fetch providers; mihomo adapter/outboundgroup/groupbase.go
    // GetProxies falls back to COMPATIBLE while they hold nothing).
    std::vector<std::string> members;
    std::string testUrl{defaultTestUrl};
    std::string expectedStatus = "*";  // mihomo adapter/outboundgroup/parser.go: "*" when unset
    bool hidden = false;
    std::string icon;
    bool disableUdp = false;
};

struct InboundSettings {
    std::int64_t port = 0;
    std::int64_t socksPort = 0;
    std::int64_t mixedPort = 0;
    std::int64_t redirPort = 0;
    std::int64_t tproxyPort = 0;
    bool allowLan = false;
    std::string bindAddress = "*";
};

struct TunSettings {
    bool enable = false;
    std::string device;
    std::string stack = "gVisor";
    std::vector<std::string> dnsHijack = {"0.0.0.0:53"};
    bool autoRoute = true;
    bool autoDetectInterface = true;
};

// The settings that GET /configs reports and PATCH /configs changes (mihomo
// config/config.go General and Inbound with their json names; the defaults are
// DefaultRawConfig's, global-ua "clash.meta/" + C.Version).
struct GeneralSettings {
    InboundSettings inbound;
    Mode mode = Mode::Rule;
    std::string logLevel = "info";
    bool ipv6 = true;
    TunSettings tun;
    bool unifiedDelay = false;
    std::string interfaceName;
    std::int64_t routingMark = 0;
    bool geoAutoUpdate = false;
    std::int64_t geoUpdateInterval = 24;
    bool geodataMode = false;
    std::string geodataLoader = "memconservative";
    std::string geositeMatcher = "succinct";
    bool tcpConcurrent = false;
    std::string findProcessMode = "strict";
    bool sniffing = false;
    std::string globalClientFingerprint;
    std::string globalUa = "clash.meta/v1.19.3";
    bool etagSupport = true;
    std::int64_t keepAliveIdle = 0;
    std::int64_t keepAliveInterval = 0;
    bool disableKeepAlive = false;
    bool inboundTfo = false;
    bool inboundMptcp = false;
};

struct CoreConfig {
    std::string externalController;  // "" = no controller
    std::string secret;
    GeneralSettings general;
    bool storeSelected = true;
    std::vector<ProxyNode> proxies;
    std::vector<ProxyGroup> groups;  // file order
};

// Parses and checks a configuration; throws ConfigError with the reason.
CoreConfig parseConfigText(const std::string& text);

// Reads and parses the file; a missing or empty file is a ConfigError worded
// as the core words it ("stat <path>: no such file or directory",
// "configuration file <path> is empty"; mihomo hub/executor/executor.go readConfig).
CoreConfig readConfigFile(const std::filesystem::path& file);

}  // namespace lumox::standin

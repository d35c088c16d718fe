// Subscriptions written to slip keys past the line rules of the builder:
// the runtime configuration, as a YAML parser reads it, holds each key the
// application decides exactly once with its own value, and nothing that
// turns on TUN or DNS or opens a listener or a controller.
#include "config/runtime_config_builder.hpp"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <map>

namespace lumox {
namespace {

const std::string body =
    "proxies:\n"
    "  - {name: HK 01, type: ss, server: hk.example.com, port: 443, cipher: aes-128-gcm, password: p}\n"
    "proxy-groups:\n"
    "  - {name: Lumox, type: select, proxies: [HK 01]}\n"
    "rules:\n"
    "  - MATCH,Lumox\n";

const std::string secret = "0123456789abcdef0123456789abcdef";

// How often each top-level key appears (duplicates included).
std::map<std::string, int> topLevelKeyCounts(const YAML::Node& root) {
    std::map<std::string, int> counts;
    for (const auto& entry : root) ++counts[entry.first.IsScalar() ? entry.first.Scalar() : "(complex key)"];
    return counts;
}

TEST(HostileSubscription, ForcedKeysOnceAndNoListenerTunOrDnsFromTheSubscription) {
    const char* tunBlock = "  enable: true\n  stack: gvisor\n";
    const std::pair<const char*, std::string> cases[] = {
        {"byte-order mark before tun", "\xEF\xBB\xBFtun:\n" + std::string(tunBlock) + body},
        {"double-quoted tun", "\"tun\":\n" + std::string(tunBlock) + body},
        {"single-quoted dns", "'dns':\n  enable: true\n  listen: 0.0.0.0:53\n" + body},
        {"quoted mixed-port", "\"mixed-port\": 7890\n" + body},
        {"tab before the colon", "mixed-port\t: 7890\nallow-lan  : true\n" + body},
        {"merge key", "<<: {tun: {enable: true}, mixed-port: 7890}\n" + body},
        {"merge key as a block", "<<:\n  dns: {enable: true}\n  allow-lan: true\n" + body},
        {"complex key", "? dns\n: {enable: true, listen: 0.0.0.0:53}\n" + body},
        {"tagged key", "!!str tun:\n" + std::string(tunBlock) + body},
        {"anchored key", "&t tun:\n" + std::string(tunBlock) + body},
        {"quoted controller", "'external-controller': 0.0.0.0:9090\n\"secret\": theirs\n" + body},
        {"further controllers",
         "external-controller-unix: /tmp/c.sock\nexternal-controller-pipe: \\\\.\\pipe\\c\n"
         "external-controller-tls: 0.0.0.0:9443\nexternal-ui: ui\n" + body},
        {"lists at their key's column",
         "listeners:\n- name: lan\n  type: mixed\n  port: 7777\n  listen: 0.0.0.0\n"
         "tunnels:\n- tcp,0.0.0.0:6553,1.1.1.1:53,DIRECT\n" + body},
        {"listeners and tunnels",
         "listeners:\n  - name: lan\n    type: mixed\n    port: 7777\n    listen: 0.0.0.0\n"
         "tunnels:\n  - tcp,0.0.0.0:6553,1.1.1.1:53,DIRECT\nredir-port: 7892\ntproxy-port: 7893\n" + body},
    };
    const std::map<std::string, std::string> ours = {
        {"port", "33210"}, {"socks-port", "33211"}, {"external-controller", "127.0.0.1:33212"}, {"secret", secret},
        {"allow-lan", "false"}, {"geo-auto-update", "false"}, {"ipv6", "false"}, {"mode", "rule"}};
    const char* never[] = {"mixed-port", "bind-address", "external-controller-unix", "external-controller-pipe",
                           "external-controller-tls", "external-ui", "listeners", "tunnels", "redir-port",
                           "tproxy-port", "<<", "(complex key)"};

    for (const bool tun : {false, true}) {
        for (const auto& [name, subscription] : cases) {
            const std::string text = RuntimeConfigBuilder::buildRuntimeConfigText(subscription, "rule", tun, {}, secret);
            YAML::Node root;
            ASSERT_NO_THROW(root = YAML::Load(text)) << name << "\n" << text;
            const auto counts = topLevelKeyCounts(root);
            for (const auto& [key, value] : ours) {
                EXPECT_EQ(counts.count(key) ? counts.at(key) : 0, 1) << name << ": " << key << "\n" << text;
                EXPECT_EQ(root[key].as<std::string>(), value) << name << ": " << key;
            }
            for (const char* key : never) EXPECT_EQ(counts.count(key), 0u) << name << ": " << key << "\n" << text;
            for (const char* key : {"tun", "dns"}) {
                EXPECT_EQ(counts.count(key) ? counts.at(key) : 0, tun ? 1 : 0) << name << ": " << key << "\n" << text;
            }
            if (tun) {
                EXPECT_EQ(root["tun"]["stack"].as<std::string>(), "system") << name;
            }
            EXPECT_EQ(root["proxies"].size(), 1u) << name;
        }
    }
}

}  // namespace
}  // namespace lumox

// Subscriptions written to slip keys past the line rules of the builder:
// the runtime configuration, as a YAML parser reads it, holds each key the
// application decides exactly once with its own value, and nothing that
// turns on TUN or DNS or opens a listener or a controller.
#include "config/runtime_config_builder.hpp"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <map>
#include <stdexcept>

namespace lumox {
namespace {

// A small valid configuration that the cases put behind their own lines. It starts at the first
// column and ends with a newline, so text can be joined on either side. It has one proxy, which
// the tests count to see that filtering did not remove too much.
const std::string body =
    "proxies:\n"
    "  - {name: HK 01, type: ss, server: hk.example.com, port: 443, cipher: aes-128-gcm, password: p}\n"
    "proxy-groups:\n"
    "  - {name: Lumox, type: select, proxies: [HK 01]}\n"
    "rules:\n"
    "  - MATCH,Lumox\n";

// Handed to the builder as the application's value and expected back in the result, so a secret
// from the subscription is noticed.
const std::string secret = "0123456789abcdef0123456789abcdef";

// How often each top-level key appears (duplicates included).
std::map<std::string, int> topLevelKeyCounts(const YAML::Node& root) {
    // Counting goes through the entries, because looking up root[key] yields one value and would
    // not show that a key is there twice. A key that is itself a list or a mapping has no text, so
    // such keys are counted together under one name.
    std::map<std::string, int> counts;
    for (const auto& entry : root) ++counts[entry.first.IsScalar() ? entry.first.Scalar() : "(complex key)"];
    return counts;
}

// These spellings are handled without an error: the builder drops the subscription's lines and
// writes its own. Every case runs with TUN off and on, since tun and dns are forbidden in the
// first run and required exactly once in the second.
TEST(HostileSubscription, ForcedKeysOnceAndNoListenerTunOrDnsFromTheSubscription) {
    // The stack differs from the "system" that the builder writes, so the value tells whose block
    // ended up in the result.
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
    // Keys the application sets whatever the subscription says, with the text expected for each.
    // The mode is the "rule" passed to the builder.
    const std::map<std::string, std::string> ours = {
        {"port", "33210"}, {"socks-port", "33211"}, {"external-controller", "127.0.0.1:33212"}, {"secret", secret},
        {"allow-lan", "false"}, {"geo-auto-update", "false"}, {"ipv6", "false"}, {"mode", "rule"}};
    // Must be absent in both runs. The last two entries stand for a merge key, which could bring
    // in other keys unseen, and for keys that are not plain text.
    const char* never[] = {"mixed-port", "bind-address", "external-controller-unix", "external-controller-pipe",
                           "external-controller-tls", "external-ui", "listeners", "tunnels", "redir-port",
                           "tproxy-port", "<<", "(complex key)"};

    for (const bool tun : {false, true}) {
        for (const auto& [name, subscription] : cases) {
            std::string text;
            // The text is assigned inside the assertion so that an exception fails with the case's
            // name and ends the test before the empty text is examined.
            ASSERT_NO_THROW(text = RuntimeConfigBuilder::buildCheckedRuntimeConfigText(subscription, "rule", tun, {},
                                                                                        secret))
                << name;
            YAML::Node root;
            // Reads the result with a full YAML parser, as a check by lines could share the blind
            // spots of the rules under test.
            ASSERT_NO_THROW(root = YAML::Load(text)) << name << "\n" << text;
            const auto counts = topLevelKeyCounts(root);
            for (const auto& [key, value] : ours) {
                // Zero means that the forced key was lost, and two that the subscription's copy
                // survived beside it. The test for presence comes first because at would throw on
                // a missing key.
                EXPECT_EQ(counts.count(key) ? counts.at(key) : 0, 1) << name << ": " << key << "\n" << text;
                EXPECT_EQ(root[key].as<std::string>(), value) << name << ": " << key;
            }
            for (const char* key : never) EXPECT_EQ(counts.count(key), 0u) << name << ": " << key << "\n" << text;
            for (const char* key : {"tun", "dns"}) {
                // With TUN on, the one block allowed is the builder's own; a second would mean
                // that the subscription's block was kept.
                EXPECT_EQ(counts.count(key) ? counts.at(key) : 0, tun ? 1 : 0) << name << ": " << key << "\n" << text;
            }
            if (tun) {
                // "gvisor" here would mean that the subscription's block took the place of the
                // builder's.
                EXPECT_EQ(root["tun"]["stack"].as<std::string>(), "system") << name;
            }
            // The removal must stop at the end of each unwanted block. If it ran on into the lines
            // that follow, the proxy list would be damaged.
            EXPECT_EQ(root["proxies"].size(), 1u) << name;
        }
    }
}

// Spellings the line rules cannot know, as the core's YAML reader resolves
// them: each is refused with a message naming the key, or, where allowed,
// leaves the configuration as harmless as the table above requires.
TEST(HostileSubscription, SpellingsOnlyAYamlParserReadsAreRefusedOrHarmless) {
    struct Case {
        const char* name;
        std::string subscription;
        const char* refusal;  // nullptr: allowed
    };
    // YAML resolves escapes inside double quotes, so "t\x75n" is read as the key tun although no
    // line contains that word. The doubled backslashes are for C++; the subscription holds single
    // ones. The message names the key as it reads after resolving. The last three cases are
    // accepted, which shows that neither an escape nor an unknown key is a reason for refusal by
    // itself.
    const Case cases[] = {
        {"escaped tun", "\"t\\x75n\": {enable: true, stack: gvisor}\n" + body,
         "the subscription sets \"tun\", which Lumox does not allow"},
        {"escaped listeners", "\"listen\\x65rs\":\n  - {name: lan, type: mixed, port: 7777, listen: 0.0.0.0}\n" + body,
         "the subscription sets \"listeners\", which Lumox does not allow"},
        {"escaped tunnels", "\"tunn\\x65ls\": [\"tcp,0.0.0.0:2222,192.0.2.9:22,DIRECT\"]\n" + body,
         "the subscription sets \"tunnels\", which Lumox does not allow"},
        {"escaped redir-port", "\"redir\\x2dport\": 7892\n" + body,
         "the subscription sets \"redir-port\", which Lumox does not allow"},
        {"escaped tproxy-port", "\"tproxy\\x2dport\": 7893\n" + body,
         "the subscription sets \"tproxy-port\", which Lumox does not allow"},
        {"escaped unix controller", "\"external\\x2dcontroller\\x2dunix\": /tmp/lumox.sock\n" + body,
         "the subscription sets \"external-controller-unix\", which Lumox does not allow"},
        {"escaped dns", "\"dn\\u0073\": {enable: true, listen: 0.0.0.0:53}\n" + body,
         "the subscription sets \"dns\", which Lumox does not allow"},
        {"one flow mapping after a directive",
         "%YAML 1.1\n---\n{external-controller: \"0.0.0.0:9090\", tun: {enable: true}, proxies: []}\n",
         "the subscription writes its settings as one flow mapping, which Lumox does not read"},
        {"DoH endpoint", "external-doh-server: /dns-query\n" + body,
         "the subscription sets \"external-doh-server\", which Lumox does not allow"},
        {"UI download", "external-ui-url: https://ui.example/ui.zip\n" + body,
         "the subscription sets \"external-ui-url\", which Lumox does not allow"},
        {"authentication", "authentication: ['user:pass']\n" + body,
         "the subscription sets \"authentication\", which Lumox does not allow"},
        {"escaped forced key", "\"mixed\\x2dport\": 7890\n" + body,
         "the subscription sets \"mixed-port\", which Lumox does not allow"},
        {"duplicated forced key", "\"p\\x6frt\": 7890\n" + body,
         "the subscription sets \"port\", which Lumox does not allow"},
        {"duplicated secret", "\"s\\x65cret\": ''\n" + body,
         "the subscription sets \"secret\", which Lumox does not allow"},
        {"two documents", body + "---\ntun: {enable: true}\n", "the subscription holds more than one YAML document"},
        {"escaped key the core reads harmlessly", "\"log\\x2dlevel\": debug\n" + body, nullptr},
        {"escaped key the core does not know", "\"ebpf\\x21\": {enable: true}\n" + body, nullptr},
        {"outgoing interface", "interface-name: eth0\nrouting-mark: 6666\n" + body, nullptr},
    };
    // Differs from the list in the test above: it adds the keys refused here, such as
    // external-ui-url and authentication, so that no accepted case can contain them.
    const char* never[] = {"mixed-port", "bind-address", "external-controller-unix", "external-controller-pipe",
                           "external-controller-tls", "external-ui", "external-ui-url", "external-doh-server",
                           "listeners", "tunnels", "redir-port", "tproxy-port", "authentication", "<<"};
    // A refusal must not depend on the TUN setting, so both runs expect the same messages.
    for (const bool tun : {false, true}) {
        for (const auto& [name, subscription, refusal] : cases) {
            SCOPED_TRACE(name);
            if (refusal) {
                try {
                    // The result is not used, as the call has to throw. Without an exception the
                    // next line records the failure; an exception of a type other than
                    // std::runtime_error leaves the try block uncaught and fails the test too.
                    RuntimeConfigBuilder::buildCheckedRuntimeConfigText(subscription, "rule", tun, {}, secret);
                    ADD_FAILURE() << "accepted";
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), refusal);
                }
                // A refused subscription yields no text, so there is nothing to parse.
                continue;
            }
            const std::string text =
                RuntimeConfigBuilder::buildCheckedRuntimeConfigText(subscription, "rule", tun, {}, secret);
            // From here on the case is an accepted one, and the result has to meet the same
            // demands as in the first test: forced keys once, forbidden keys absent.
            const YAML::Node root = YAML::Load(text);
            const auto counts = topLevelKeyCounts(root);
            for (const char* key : {"port", "socks-port", "external-controller", "secret", "mode"})
                EXPECT_EQ(counts.at(key), 1) << key;
            for (const char* key : never) EXPECT_EQ(counts.count(key), 0u) << key;
            // Present exactly when TUN was asked for, so the subscription has no influence on
            // either block.
            EXPECT_EQ(counts.count("tun"), tun ? 1u : 0u);
            EXPECT_EQ(counts.count("dns"), tun ? 1u : 0u);
        }
    }
}

}  // namespace
}  // namespace lumox

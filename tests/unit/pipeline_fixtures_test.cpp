// The sanitiser and the runtime builder against subscriptions as the panel
// writes them (generated, committed under tests/fixtures/subscriptions/) and
// against hostile ones. A YAML parser is the oracle: what the builder writes
// must parse, keep every value the subscription set that the client does not
// decide itself, and refer only to proxies and groups that exist.

#include "config/hidden_names.hpp"
#include "config/protected_store.hpp"
#include "config/runtime_config_builder.hpp"
#include "config/runtime_config_text.hpp"
#include "subscription_generator.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumox {
namespace {

namespace fs = std::filesystem;

const fs::path subscriptions = fs::path(LUMOX_TEST_FIXTURES) / "subscriptions";
constexpr std::string_view secret = "3f9c2a7e5b1d4c8a9e0f6b2d7a4c1e85";

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << file;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The runtime configuration as the client writes it: built and checked.
std::string build(std::string subscription, bool tun) {
    return RuntimeConfigBuilder::buildCheckedRuntimeConfigText(std::move(subscription), "rule", tun, {}, secret);
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        out.emplace_back(text.substr(start, end - start));
    out.emplace_back(text.substr(start));
    return out;
}

// Structural equality of two parsed values, scalars compared with their tag
// so that a quoted '443' and a plain 443 differ.
bool sameValue(const YAML::Node& a, const YAML::Node& b) {
    if (!b.IsDefined() || a.Type() != b.Type()) return false;
    switch (a.Type()) {
    case YAML::NodeType::Scalar: return a.Scalar() == b.Scalar() && a.Tag() == b.Tag();
    case YAML::NodeType::Sequence:
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    case YAML::NodeType::Map:
        if (a.size() != b.size()) return false;
        for (const auto& entry : a)
            if (!b[entry.first.Scalar()] || !sameValue(entry.second, b[entry.first.Scalar()])) return false;
        return true;
    default: return true;
    }
}

std::vector<std::string> topLevelKeys(const YAML::Node& document) {
    std::vector<std::string> keys;
    for (const auto& entry : document) keys.push_back(entry.first.Scalar());
    return keys;
}

// The policy a rule sends its traffic to: the second field of MATCH, the
// third of every other rule; fields split at commas outside parentheses.
std::string ruleTarget(const std::string& rule) {
    std::vector<std::string> fields(1);
    int depth = 0;
    for (const char c : rule) {
        if (c == ',' && depth == 0) {
            fields.emplace_back();
            continue;
        }
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        fields.back().push_back(c);
    }
    return fields[0] == "MATCH" ? fields.at(1) : fields.at(2);
}

// Lists compared item by item; a failure names the first difference only,
// since group lists run to thousands of names.
void expectSameList(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                    const std::string& what) {
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end()) return;
    ADD_FAILURE() << what << ": " << actual.size() << " items, expected " << expected.size() << "; item "
                  << (a - actual.begin()) << " is " << (a == actual.end() ? "missing" : "\"" + *a + "\"")
                  << ", expected " << (e == expected.end() ? "nothing" : "\"" + *e + "\"");
}

bool isRealityOrAnyTls(const YAML::Node& proxy) {
    const std::string type = proxy["type"].as<std::string>();
    return (type == "vless" && proxy["tls"] && proxy["tls"].as<bool>() && proxy["reality-opts"]) || type == "anytls";
}

// What the core needs to load the configuration and use every node: YAML
// with each top-level key once, groups and rules that name only proxies and
// groups that exist, the ensured rule once, and a client fingerprint on every
// proxy with REALITY options (the core refuses to dial REALITY without one).
void expectLoadableByTheCore(const std::string& output) {
    std::vector<YAML::Node> documents;
    try {
        documents = YAML::LoadAll(output);
    } catch (const YAML::Exception& error) {
        ADD_FAILURE() << "not YAML: " << error.what();
        return;
    }
    // yaml-cpp reads a second top-level node as a second document where the
    // core's YAML reader refuses the text.
    ASSERT_EQ(documents.size(), 1u) << "the text is not one YAML document";
    const YAML::Node config = documents.front();
    ASSERT_TRUE(config.IsMap());
    std::set<std::string> keys;
    for (const std::string& key : topLevelKeys(config)) EXPECT_TRUE(keys.insert(key).second) << key << " twice";

    std::set<std::string> existing = {"DIRECT", "REJECT", "REJECT-DROP", "PASS", "COMPATIBLE"};
    for (const YAML::Node& proxy : config["proxies"]) {
        existing.insert(proxy["name"].as<std::string>());
        if (proxy["reality-opts"]) {
            EXPECT_NE(proxy["client-fingerprint"].as<std::string>("none"), "none")
                << proxy["name"].as<std::string>() << " has REALITY options and no fingerprint";
        }
    }
    for (const YAML::Node& group : config["proxy-groups"]) existing.insert(group["name"].as<std::string>());
    for (const YAML::Node& group : config["proxy-groups"])
        for (const YAML::Node& member : group["proxies"])
            EXPECT_TRUE(existing.contains(member.as<std::string>()))
                << group["name"].as<std::string>() << " lists " << member.as<std::string>() << ", which does not exist";
    std::size_t ensured = 0;
    for (const YAML::Node& rule : config["rules"]) {
        ensured += rule.as<std::string>() == ensuredRejectQuicRule;
        EXPECT_TRUE(existing.contains(ruleTarget(rule.as<std::string>())))
            << rule.as<std::string>() << " sends traffic to a policy that does not exist";
    }
    EXPECT_EQ(ensured, 1u);
}

// Every proxy, group and rule of the configuration built from `input` checked
// against the subscription as a YAML parser reads it.
void expectFaithfulRuntimeConfig(const std::string& input, const std::string& output, bool tun) {
    const YAML::Node in = YAML::Load(input);
    const YAML::Node out = YAML::Load(output);

    // Keys: the subscription's own except those the client decides, in their
    // order, then the client's, each once.
    static const std::set<std::string> decided = {"dns",   "tun",  "mixed-port", "port", "socks-port",
                                                  "external-controller", "allow-lan", "bind-address",
                                                  "geo-auto-update", "mode", "ipv6", "secret"};
    std::vector<std::string> expectedKeys;
    for (const std::string& key : topLevelKeys(in))
        if (!decided.contains(key)) expectedKeys.push_back(key);
    for (const char* key : {"port", "socks-port", "external-controller", "secret", "allow-lan", "geo-auto-update",
                            "ipv6", "mode"})
        expectedKeys.emplace_back(key);
    if (tun) expectedKeys.insert(expectedKeys.end(), {"tun", "dns"});
    EXPECT_EQ(topLevelKeys(out), expectedKeys);
    for (const auto& entry : in) {
        const std::string key = entry.first.Scalar();
        if (!decided.contains(key) && key != "proxies" && key != "proxy-groups" && key != "rules") {
            EXPECT_TRUE(sameValue(entry.second, out[key])) << key;
        }
    }
    EXPECT_TRUE(output.ends_with(runtimeSettingsTail("rule", tun, {}, secret)));
    EXPECT_EQ(out["port"].as<int>(), httpProxyPort);
    EXPECT_EQ(out["socks-port"].as<int>(), socksProxyPort);
    EXPECT_EQ(out["external-controller"].as<std::string>(), "127.0.0.1:" + std::to_string(controllerPort));
    EXPECT_EQ(out["secret"].as<std::string>(), secret);
    EXPECT_FALSE(out["allow-lan"].as<bool>());
    EXPECT_EQ(out["mode"].as<std::string>(), "rule");
    if (tun) {
        EXPECT_TRUE(out["tun"]["enable"].as<bool>());
        EXPECT_EQ(out["dns"]["enhanced-mode"].as<std::string>(), "fake-ip");
    }

    // Proxies: the visible ones, each as the subscription wrote it, with a
    // fingerprint added where the core needs one.
    std::size_t kept = 0;
    for (const YAML::Node& proxy : in["proxies"]) {
        const std::string name = proxy["name"].as<std::string>();
        if (isHiddenProxyChoice(name)) continue;
        ASSERT_LT(kept, out["proxies"].size());
        YAML::Node written = YAML::Clone(out["proxies"][kept++]);
        EXPECT_EQ(written["name"].as<std::string>(), name);
        if (isRealityOrAnyTls(proxy) && !proxy["client-fingerprint"]) {
            EXPECT_EQ(written["client-fingerprint"].as<std::string>("none"), "chrome") << name;
            written.remove("client-fingerprint");
        }
        EXPECT_TRUE(sameValue(proxy, written)) << name;
    }
    EXPECT_EQ(kept, out["proxies"].size());

    // Groups: the visible ones, members without hidden names, order kept.
    std::vector<std::pair<std::string, std::vector<std::string>>> expectedGroups;
    for (const YAML::Node& group : in["proxy-groups"]) {
        const std::string name = group["name"].as<std::string>();
        if (isHiddenProxyChoice(name)) continue;
        std::vector<std::string> members;
        for (const YAML::Node& member : group["proxies"])
            if (!isHiddenProxyChoice(member.as<std::string>())) members.push_back(member.as<std::string>());
        expectedGroups.emplace_back(name, members);
    }
    ASSERT_EQ(out["proxy-groups"].size(), expectedGroups.size());
    for (std::size_t i = 0; i < expectedGroups.size(); ++i) {
        const YAML::Node group = out["proxy-groups"][i];
        const auto& [name, members] = expectedGroups[i];
        EXPECT_EQ(group["name"].as<std::string>(), name);
        expectSameList(group["proxies"].as<std::vector<std::string>>(), members, name);
    }

    // Rules: the ensured rule first, then the subscription's.
    std::vector<std::string> expectedRules = {std::string(ensuredRejectQuicRule)};
    for (const YAML::Node& rule : in["rules"]) expectedRules.push_back(rule.as<std::string>());
    expectSameList(out["rules"].as<std::vector<std::string>>(), expectedRules, "rules");
}

TEST(GeneratedFixtures, CommittedFilesAreWhatTheGeneratorWrites) {
    // Regenerate with: build/bin/lumox-generate-fixtures tests/fixtures/subscriptions
    for (const fixtures::FixtureFile& file : fixtures::generatedFixtures()) {
        const std::string committed = readBytes(subscriptions / file.name);
        const auto [mismatch, ignored] = std::mismatch(committed.begin(), committed.end(), file.bytes.begin(),
                                                       file.bytes.end());
        EXPECT_TRUE(committed == file.bytes)
            << file.name << ": " << committed.size() << " bytes committed, " << file.bytes.size()
            << " generated, first difference at byte " << (mismatch - committed.begin());
    }
}

TEST(GeneratedFixtures, RealisticOnesHaveWhatThePanelWrites) {
    const YAML::Node large = YAML::LoadFile((subscriptions / "realistic_large.yaml").string());
    std::set<std::string> types;
    for (const YAML::Node& proxy : large["proxies"]) types.insert(proxy["type"].as<std::string>());
    EXPECT_EQ(types, (std::set<std::string>{"anytls", "hysteria2", "ss", "trojan", "tuic", "vless", "vmess"}));
    EXPECT_GT(large["proxies"].size(), 500u);
    EXPECT_GT(large["rules"].size(), 3000u);
    const auto groups = large["proxy-groups"];
    EXPECT_EQ(groups[0]["name"].as<std::string>(), fixtures::appName);
    EXPECT_EQ(groups[1]["type"].as<std::string>(), "url-test");
    EXPECT_EQ(groups[2]["type"].as<std::string>(), "fallback");
    EXPECT_TRUE(large["proxies"][0]["name"].as<std::string>().starts_with("剩余流量："));
}

class RealisticSubscription : public ::testing::TestWithParam<const char*> {};

TEST_P(RealisticSubscription, BuildsAConfigurationFaithfulToIt) {
    const std::string input = readBytes(subscriptions / GetParam());
    for (const bool tun : {false, true}) {
        SCOPED_TRACE(tun ? "tun on" : "tun off");
        const std::string output = build(input, tun);
        expectFaithfulRuntimeConfig(input, output, tun);
        expectLoadableByTheCore(output);
    }
}

INSTANTIATE_TEST_SUITE_P(Panel, RealisticSubscription,
                         ::testing::Values("realistic_small.yaml", "realistic_large.yaml", "realistic_custom.yaml"));

// Subscriptions as the panel writes them, each with one thing that real
// templates and node lists hold; the configuration built from each must load.
TEST(PanelSubscription, EveryVariantBuildsAConfigurationTheCoreLoads) {
    const std::string proxies =
        "proxies:\n"
        "    - { name: '剩余流量：12.3 GB', type: ss, server: 192.0.2.1, port: 443, cipher: aes-256-gcm, password: p, udp: true }\n"
        "    - { name: '🇭🇰 香港 01', type: ss, server: 192.0.2.1, port: 443, cipher: aes-256-gcm, password: p, udp: true }\n"
        "    - { name: '[专线] 🇯🇵 日本 01', type: ss, server: 192.0.2.2, port: 443, cipher: aes-256-gcm, password: p, udp: true }\n";
    const std::string nodes = "'剩余流量：12.3 GB', '🇭🇰 香港 01', '[专线] 🇯🇵 日本 01'";
    const std::string groups =
        "proxy-groups:\n"
        "    - { name: Lumox, type: select, proxies: [自动选择, 故障转移, " + nodes + "] }\n"
        "    - { name: 自动选择, type: url-test, proxies: [" + nodes + "], url: 'http://www.gstatic.com/generate_204', interval: 86400 }\n"
        "    - { name: 故障转移, type: fallback, proxies: [" + nodes + "], url: 'http://www.gstatic.com/generate_204', interval: 7200 }\n";
    const std::string rules = "rules:\n    - 'DOMAIN,sub.lumox.example,DIRECT'\n    - 'MATCH,Lumox'\n";
    const std::string streaming =
        "    - { name: 🎬 流媒体, type: select, proxies: ['[专线] 🇯🇵 日本 01', 自动选择, " + nodes + "] }\n";
    const std::string trojanReality =
        "    - { name: '🇸🇬 新加坡 01', type: trojan, server: 192.0.2.3, port: 443, password: p, udp: true, "
        "skip-cert-verify: false, sni: www.apple.com, reality-opts: { public-key: 'NMEiYDVbCjXCtxu536UtoZWTK_j1NONTu2qUwQMHGZw', "
        "short-id: f398d5b5 }, network: tcp }\n";

    const std::pair<const char*, std::string> cases[] = {
        {"the panel's default layout", proxies + groups + rules},
        {"a user without nodes: empty groups dropped, the main group left with the hidden ones",
         "proxies: []\nproxy-groups:\n    - { name: Lumox, type: select, proxies: [自动选择, 故障转移] }\n" + rules},
        {"a template that sets its own controller secret", "secret: ''\n" + proxies + groups + rules},
        {"a rule that sends traffic to the automatic group",
         proxies + groups + "rules:\n    - 'DOMAIN-SUFFIX,speedtest.net,自动选择'\n    - 'MATCH,Lumox'\n"},
        {"a group listing a name with brackets before a hidden group", proxies + groups + streaming + rules},
        {"the ensured rule already in the list, quoted as the panel writes it",
         proxies + groups + "rules:\n    - 'AND,((NETWORK,UDP),(DST-PORT,443)),REJECT'\n    - 'MATCH,Lumox'\n"},
        {"a trojan node with REALITY options and no fingerprint", proxies + trojanReality + groups + rules},
    };
    for (const auto& [what, subscription] : cases) {
        SCOPED_TRACE(what);
        expectLoadableByTheCore(build(subscription, false));
    }
}

// The ensured rule stands first under "rules:", exactly once, and the
// client's keys close the text, whatever the subscription held.
void expectClientPartsInPlace(const std::string& output) {
    EXPECT_TRUE(output.ends_with(runtimeSettingsTail("rule", false, {}, secret)));
    const std::vector<std::string> written = lines(output);
    const auto rulesLine = std::find(written.begin(), written.end(), "rules:");
    ASSERT_NE(rulesLine, written.end());
    const auto first = std::find_if(std::next(rulesLine), written.end(), [](const std::string& line) {
        return line.find_first_not_of(" \t") != std::string::npos;
    });
    ASSERT_NE(first, written.end());
    EXPECT_EQ(first->substr(first->find_first_not_of(" \t")), "- " + std::string(ensuredRejectQuicRule));
    EXPECT_EQ(std::count_if(written.begin(), written.end(),
                            [](const std::string& line) { return line.ends_with(ensuredRejectQuicRule); }),
              1);
}

TEST(HostileSubscription, CrLfLineEndsGiveTheSameConfigurationAsLineFeeds) {
    const std::string input = readBytes(subscriptions / "hostile_crlf.yaml");
    std::string lineFeeds = input;
    std::erase(lineFeeds, '\r');
    const std::string output = build(input, false);
    expectClientPartsInPlace(output);
    EXPECT_EQ(output.find('\r'), std::string::npos);
    expectFaithfulRuntimeConfig(lineFeeds, output, false);
}

TEST(HostileSubscription, ACommentEndingInAColonEndsTheProxiesBlock) {
    const std::string input = readBytes(subscriptions / "hostile_comment_colon.yaml");
    const std::string output = build(input, false);
    expectClientPartsInPlace(output);
    const YAML::Node out = YAML::Load(output);
    // The notices before the comment are dropped; the nodes after it are
    // written as read, so a REALITY node there gets no fingerprint.
    const std::vector<std::string> read = lines(input);
    const auto comment = std::find(read.begin(), read.end(), "# 节点:");
    ASSERT_NE(comment, read.end());
    const std::string written = "\n" + output + "\n";
    for (auto line = std::next(comment); line->starts_with("    - {"); ++line)
        EXPECT_NE(written.find("\n" + *line + "\n"), std::string::npos) << *line;
    EXPECT_EQ(out["proxies"].size(), static_cast<std::size_t>(std::distance(comment, std::find(comment, read.end(), "proxy-groups:")) - 1));
    // The groups after the proxies are sanitised again.
    expectLoadableByTheCore(output);
}

TEST(HostileSubscription, AMemberListContinuedOnTheNextLineIsLeftAsWritten) {
    const std::string input = readBytes(subscriptions / "hostile_unclosed_list.yaml");
    const std::string output = build(input, false);
    expectClientPartsInPlace(output);
    const YAML::Node out = YAML::Load(output);
    const std::vector<std::string> read = lines(input);
    const auto open = std::find_if(read.begin(), read.end(),
                                   [](const std::string& line) { return line.find("proxies: [") != std::string::npos && line.find(']') == std::string::npos; });
    ASSERT_NE(open, read.end());
    EXPECT_NE(output.find(*open + "\n" + *std::next(open) + "\n"), std::string::npos);
    // The hidden groups and notices are dropped all the same.
    for (const YAML::Node& group : out["proxy-groups"]) EXPECT_FALSE(isHiddenProxyChoice(group["name"].as<std::string>()));
    for (const YAML::Node& proxy : out["proxies"]) EXPECT_FALSE(isHiddenProxyChoice(proxy["name"].as<std::string>()));
}

TEST(HostileSubscription, IllFormedUtf8PassesThroughTheBuilderByteForByte) {
    const std::string input = readBytes(subscriptions / "hostile_invalid_utf8.yaml");
    ASSERT_NE(input.find("\x80\xc3"), std::string::npos);
    // The check refuses such a text (so does the core's reader); a stored
    // subscription that is not UTF-8 is read as the empty text (below).
    EXPECT_THROW(build(input, false), std::runtime_error);
    const std::string output = RuntimeConfigBuilder::buildRuntimeConfigText(input, "rule", false, {}, secret);
    expectClientPartsInPlace(output);
    // The broken name stands in its proxy line and in the main group's
    // list; the url-test and fallback groups that also listed it are dropped.
    const auto copies = [](const std::string& text) {
        std::size_t count = 0;
        for (std::size_t at = text.find("\x80\xc3"); at != std::string::npos; at = text.find("\x80\xc3", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(copies(input), 4u);
    EXPECT_EQ(copies(output), 2u);
    EXPECT_NE(output.find("\xe2\x80\n"), std::string::npos);
}

TEST(HostileSubscription, AStoredSubscriptionThatIsNotUtf8BuildsFromTheEmptyText) {
    testing::TempFolder home;
    DataPaths paths;
    paths.protectedRawConfigPath = home / ".lumox-subscribe.dat";
    paths.tmpYamlPath = home / ".lumox-runtime-tmp.yaml";
    paths.legacyTmpYamlPath = home / "tmp.yaml";
    paths.protectedConfigPath = home / ".lumox-config.dat";
    paths.configYamlPath = home / ".lumox-runtime-config.yaml";
    const ProtectedStore store("fixed-key-text-for-tests", "tester");
    SettingsStore settings(home / "lumox-local.json", home / "agent", [] { return RememberedSelection{}; });
    DiagnosticLog log(home / "native-webview.log");
    RuntimeConfigBuilder builder(paths, store, settings, log, {}, [] { return std::string(secret); });

    store.writeProtectedData(readBytes(subscriptions / "hostile_invalid_utf8.yaml"), paths.protectedRawConfigPath);
    builder.normalizeTmpYaml(false);
    EXPECT_EQ(testing::readText(paths.configYamlPath), build("", false));
    EXPECT_EQ(store.readProtectedData(paths.protectedConfigPath), build("", false));
}

TEST(HostileSubscription, AnEmptyFileGetsTheRuleAndTheClientKeysOnly) {
    const std::string output = build(readBytes(subscriptions / "hostile_empty.yaml"), false);
    expectClientPartsInPlace(output);
    const YAML::Node out = YAML::Load(output);
    EXPECT_EQ(out["rules"].as<std::vector<std::string>>(), std::vector<std::string>{std::string(ensuredRejectQuicRule)});
    EXPECT_FALSE(out["proxies"]);
}

TEST(HostileSubscription, BlockFormProxiesAndGroupsKeepAllButTheirHiddenMembers) {
    const std::string input = readBytes(subscriptions / "block_form.yaml");
    const std::string output = build(input, false);
    expectClientPartsInPlace(output);
    const YAML::Node out = YAML::Load(output);
    EXPECT_EQ(out["proxies"][0]["name"].as<std::string>(), "剩余流量：12.3 GB");
    EXPECT_EQ(out["proxy-groups"][0]["name"].as<std::string>(), "自动选择");
    EXPECT_FALSE(out["proxies"][1]["client-fingerprint"]);
    // A block-form proxy keeps its port: the core refuses a proxy without.
    for (const YAML::Node& proxy : out["proxies"]) EXPECT_TRUE(proxy["port"]) << proxy["name"].as<std::string>();
    for (const YAML::Node& group : out["proxy-groups"])
        EXPECT_EQ(group["proxies"].as<std::vector<std::string>>(), std::vector<std::string>{"JP 02"});
}

// Block-form nodes and groups as the core reads them: a node keeps its port,
// its plugin's mode and its IPv6 address; a group's block member list loses
// the notices the sanitiser dropped; the configuration loads.
TEST(HostileSubscription, BlockFormNodesKeepTheirOwnSettings) {
    const std::string input =
        "proxies:\n"
        "  - {name: '剩余流量：187 GB', type: ss, server: 192.0.2.1, port: 443, cipher: aes-128-gcm, password: p}\n"
        "  - name: HK 01\n    type: ss\n    server: 192.0.2.2\n    port: 443\n    cipher: aes-128-gcm\n"
        "    password: p\n    plugin: v2ray-plugin\n    plugin-opts:\n      mode: websocket\n"
        "  - name: WG\n    type: wireguard\n    server: 192.0.2.3\n    port: 51820\n    ip: 172.16.0.2\n"
        "    ipv6: fd01::2\n    private-key: k\n    public-key: k\n"
        "proxy-groups:\n"
        "  - name: G\n    type: select\n    proxies:\n      - '剩余流量：187 GB'\n      - HK 01\n      - WG\n"
        "rules: ['DOMAIN-SUFFIX,local,DIRECT', 'MATCH,G']\n";
    const std::string output = build(input, false);
    const YAML::Node out = YAML::Load(output);
    EXPECT_EQ(out["proxies"][0]["port"].as<int>(), 443);
    EXPECT_EQ(out["proxies"][0]["plugin-opts"]["mode"].as<std::string>(), "websocket");
    EXPECT_EQ(out["proxies"][1]["ipv6"].as<std::string>(), "fd01::2");
    EXPECT_EQ(out["proxy-groups"][0]["proxies"].as<std::vector<std::string>>(), (std::vector<std::string>{"HK 01", "WG"}));
    EXPECT_EQ(out["rules"].as<std::vector<std::string>>(),
              (std::vector<std::string>{std::string(ensuredRejectQuicRule), "DOMAIN-SUFFIX,local,DIRECT", "MATCH,G"}));
    expectLoadableByTheCore(output);
}

TEST(HostileSubscription, AOneMegabyteGroupLineIsFilteredWhole) {
    const std::string input = fixtures::singleLongLineSubscription(std::size_t{1} << 20);
    const std::string output = build(input, false);
    expectClientPartsInPlace(output);
    const YAML::Node out = YAML::Load(output);
    const auto members = out["proxy-groups"][0]["proxies"].as<std::vector<std::string>>();
    const auto listed = YAML::Load(input)["proxy-groups"][0]["proxies"].as<std::vector<std::string>>();
    std::vector<std::string> visible;
    std::copy_if(listed.begin(), listed.end(), std::back_inserter(visible),
                 [](const std::string& name) { return !isHiddenProxyChoice(name); });
    EXPECT_GT(visible.size(), 30000u);
    expectSameList(members, visible, "the long group");
}

}  // namespace
}  // namespace lumox

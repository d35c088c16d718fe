/*
 * Pins the exact text the runtime config helpers make out of a YAML config. Each test hands over a
 * literal and compares the whole result, so indentation, blank lines and a missing final line feed
 * are all part of what is kept. The helpers work on plain text: removal has to tell a top-level
 * key from the same name deeper down, and rule insertion has to fit the list style it finds. The
 * tests share no state but the constant rule text.
 */
#include "config/runtime_config_text.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

const std::string rule = std::string(ensuredRejectQuicRule);

TEST(TunAndDnsBlock, IsTheFixedFourteenLines) {
    // Counts bytes, so an edit that changes the block's length has to change this number as well.
    EXPECT_EQ(tunAndDnsBlock.size(), 237u);
    EXPECT_EQ(std::count(tunAndDnsBlock.begin(), tunAndDnsBlock.end(), '\n'), 14);
}

TEST(RemoveTopLevelYamlBlocks, DropsNamedBlocksUpToTheNextOtherTopLevelLine) {
    const std::string text =
        "port: 1\n"
        "dns:\n"
        "  enable: true\n"
        "\n"
        "  nameserver:\n"
        "    - 1.1.1.1\n"
        "tun: {enable: true}\n"
        "\tstack: gvisor\n"
        "# a comment ends a block\n"
        "  kept: indented after the comment\n"
        "dnsx: kept\n"
        "proxies:\n"
        "  - {name: a}";
    // The inline "tun: {...}" takes the tab-indented line below it along. The comment starts in
    // the first column, so it ends that block and the indented line after it stays. "dnsx" only
    // begins like "dns" and stays, because the whole key must match.
    EXPECT_EQ(removeTopLevelYamlBlocks(text, {"tun", "dns"}),
              "port: 1\n"
              "# a comment ends a block\n"
              "  kept: indented after the comment\n"
              "dnsx: kept\n"
              "proxies:\n"
              "  - {name: a}");
}

TEST(RemoveForcedKeyLines, DropsTheApplicationsKeysAtTheTopLevelOnly) {
    const std::string text =
        "mixed-port: 7890\nport: 7891\nsocks-port: 7892\nexternal-controller: 0.0.0.0:9090\nallow-lan: true\n"
        "bind-address: '*'\ngeo-auto-update: true\nmode: global\nipv6: true\nsecret: theirs\n"
        "'port' : 1\nmode:\n  global\n"
        "proxies:\n  - {name: flow, port: 443}\nportal: kept\nlog-level: info\n";
    // Quotes and the space before the colon do not hide 'port', and "mode:" takes its value on the
    // next, indented line along.
    EXPECT_EQ(removeForcedKeyLines(text), "proxies:\n  - {name: flow, port: 443}\nportal: kept\nlog-level: info\n");

    // The same names deeper down belong to a proxy: the core refuses a
    // block-form proxy without its port, and a plugin's mode or a WireGuard
    // node's ipv6 are that node's settings.
    const std::string nested =
        "proxies:\n"
        "  - name: block\n    type: ss\n    port: 443\n"
        "    plugin: obfs\n    plugin-opts:\n      mode: tls\n"
        "  - name: wg\n    type: wireguard\n    ipv6: fd00::2\n"
        "- name: at the key's column\n  port: 8443\n  \tmode: nested\n";
    EXPECT_EQ(removeForcedKeyLines(nested), nested);
}

TEST(EnsureRule, PutsTheRuleFirstExactlyOnce) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The first line after "rules:" that is not blank sets the indentation: " # first" has one
    // space, so the rule gets one, although the items have two. With no line to go by, four spaces
    // are used. An appended "rules:" key gets a line feed before it unless the text ends with one,
    // which is why empty text gives a leading line feed.
    const Case cases[] = {
        {"indentation of the first rule", "rules:\n  - MATCH,DIRECT\n", "rules:\n  - " + rule + "\n  - MATCH,DIRECT\n"},
        {"blank lines before the first rule", "rules:\n\n    - DOMAIN,a,DIRECT", "rules:\n\n    - " + rule + "\n    - DOMAIN,a,DIRECT"},
        {"a comment decides the indentation", "rules:\n # first\n  - MATCH,DIRECT", "rules:\n - " + rule + "\n # first\n  - MATCH,DIRECT"},
        {"copy further down moves to the top", "rules:\n  - MATCH,DIRECT\n  - " + rule + "\n",
         "rules:\n  - " + rule + "\n  - MATCH,DIRECT\n"},
        {"quoted copies are the same rule", "rules:\n  - 'MATCH,DIRECT'\n  - '" + rule + "'\n  - \"" + rule + "\"\n",
         "rules:\n  - " + rule + "\n  - 'MATCH,DIRECT'\n"},
        {"rules: as the last line", "a: 1\nrules:", "a: 1\nrules:\n    - " + rule},
        {"no rules key", "proxies: []", "proxies: []\nrules:\n  - " + rule + "\n"},
        {"no rules key, final line feed", "proxies: []\n", "proxies: []\nrules:\n  - " + rule + "\n"},
        {"empty text", "", "\nrules:\n  - " + rule + "\n"},
        {"a comment after the key", "rules: # ours\n  - MATCH,DIRECT\n", "rules: # ours\n  - " + rule + "\n  - MATCH,DIRECT\n"},
        // A flow list takes the rule, quoted, as its first item, not a second
        // "rules:" key.
        {"flow list", "rules: ['DOMAIN-SUFFIX,local,DIRECT', 'MATCH,DIRECT']\n",
         "rules: ['" + rule + "', 'DOMAIN-SUFFIX,local,DIRECT', 'MATCH,DIRECT']\n"},
        {"empty flow list", "rules: []", "rules: ['" + rule + "']"},
        {"flow list holding the rule", "\"rules\": [ 'MATCH,DIRECT',\"" + rule + "\" ] # end",
         "\"rules\": ['" + rule + "', 'MATCH,DIRECT'] # end"},
        {"flow list over several lines", "rules: [\n  'MATCH,DIRECT']\n", "rules: ['" + rule + "', \n  'MATCH,DIRECT']\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ensureRule(rule, c.text), c.expected) << c.name;
}

TEST(EnsureRule, WithoutRulesKeyKeepsTheTextAsItWas) {
    // The removal of stray copies is not applied when the text has no rule list.
    const std::string text = "x:\n  - " + rule + "\n";
    EXPECT_EQ(ensureRule(rule, text), text + "rules:\n  - " + rule + "\n");
}

TEST(RuntimeSettingsTail, ListsTheApplicationsOwnKeys) {
    // The leading line feed keeps "port:" off an unfinished last line. Each key here is also one
    // that removeForcedKeyLines drops above, so a text cleared that way and given this tail has no
    // top-level key twice.
    EXPECT_EQ(runtimeSettingsTail("global", false),
              "\nport: 33210\nsocks-port: 33211\nexternal-controller: 127.0.0.1:33212\nallow-lan: false\n"
              "geo-auto-update: false\nipv6: false\nmode: global\n");
    EXPECT_TRUE(runtimeSettingsTail("rule", true).ends_with("mode: rule\n" + std::string(tunAndDnsBlock)));
}

}  // namespace
}  // namespace lumox

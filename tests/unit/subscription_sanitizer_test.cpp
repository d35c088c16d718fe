#include "config/subscription_sanitizer.hpp"
#include "config/yaml_flow.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumox {
namespace {

using Lines = std::vector<std::string_view>;

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The line the sanitiser writes for `line`, indented by two spaces under the
// top-level key `section`; nothing when it drops the line.
std::optional<std::string> lineWritten(const std::string& section, const std::string& line) {
    const std::string head = section + ":";
    const std::string out = sanitizeSubscriptionYaml(head + "\n  " + line);
    if (out == head) return std::nullopt;
    EXPECT_TRUE(out.starts_with(head + "\n  ")) << out;
    return out.substr(head.size() + 3);
}

TEST(SanitizeSubscriptionYaml, DropsHiddenProxiesAndKeepsTheOthersAsTheyAre) {
    const std::pair<const char*, bool> cases[] = {
        {"- {name: 剩余流量：12.3 GB, type: socks5, server: 192.0.2.1, port: 80}", false},
        {"- {name: 'Auto Select', type: socks5, server: 192.0.2.1, port: 80}", false},
        {"- {name: \" DIRECT \", type: socks5, server: 192.0.2.1, port: 80}", false},
        {"- {name: HK 01, type: socks5, server: 192.0.2.1, port: 80}", true},
        {"- {name: Autumn, type: socks5, server: 192.0.2.1, port: 80}", true},
        {"- {name: 'Auto, HK', type: socks5, server: 192.0.2.1, port: 80}", true},
        // No name, or the empty name: never dropped.
        {"- {type: socks5, server: 192.0.2.1, port: 80}", true},
        {"- {name: , type: socks5, server: 192.0.2.1, port: 80}", true},
        // A server-name key before the name key is not the name.
        {"- {type: trojan, servername: Auto, name: HK 01, server: 192.0.2.1, port: 443}", true},
        {"- {type: trojan, servername: a.example, name: 剩余流量：1 GB, server: 192.0.2.1, port: 443}", false},
    };
    for (const auto& [line, kept] : cases) {
        const std::optional<std::string> written = lineWritten("proxies", line);
        if (kept)
            EXPECT_EQ(written, line);
        else
            EXPECT_EQ(written, std::nullopt) << line;
    }
}

TEST(NormalizeFlowProxyLine, AddsAFingerprintToRealityAndAnyTlsProxiesWithout) {
    const std::pair<const char*, const char*> cases[] = {
        {"- {name: JP 02, type: vless, server: 192.0.2.2, port: 443, tls: true, reality-opts: {short-id: 0a}}",
         "- {name: JP 02, type: vless, server: 192.0.2.2, port: 443, tls: true, reality-opts: {short-id: 0a}, "
         "client-fingerprint: chrome }"},
        {"- {name: SG 03, type: anytls, server: 192.0.2.3, port: 443, }",
         "- {name: SG 03, type: anytls, server: 192.0.2.3, port: 443,  client-fingerprint: chrome, }"},
        {"- {name: SG 04, type: anytls, port: 443,\t}",
         "- {name: SG 04, type: anytls, port: 443,\t client-fingerprint: chrome, }"},
        {"- {name: JP 03, TYPE: VLESS, Tls: True, REALITY-OPTS: {short-id: 0a}}",
         "- {name: JP 03, TYPE: VLESS, Tls: True, REALITY-OPTS: {short-id: 0a}, client-fingerprint: chrome }"},
        {"- {name: SG 05, type: trojan, server: 192.0.2.5, port: 443, sni: a.example, reality-opts: {public-key: k}}",
         "- {name: SG 05, type: trojan, server: 192.0.2.5, port: 443, sni: a.example, reality-opts: {public-key: k}, "
         "client-fingerprint: chrome }"},
        // Unchanged: no REALITY options, TLS off, already a fingerprint, no
        // space after the type key's colon, another type, no closing brace.
        {"- {name: US 04, type: vless, server: 192.0.2.4, port: 443, tls: true}", nullptr},
        {"- {name: US 05, type: vless, tls: false, reality-opts: {short-id: 0a}}", nullptr},
        {"- {name: DE 05, type: anytls, server: 192.0.2.5, port: 443, client-fingerprint: firefox}", nullptr},
        {"- {name: DE 06, type: anytls, Client-Fingerprint: ios}", nullptr},
        {"- {name: FR 07, type:anytls, server: 192.0.2.7}", nullptr},
        {"- {name: FR 08, type: vmess, tls: true, reality-opts: {short-id: 0a}}", nullptr},
        {"- {name: FR 09, type: anytls, server: 192.0.2.9", nullptr},
    };
    for (const auto& [line, fixed] : cases) {
        const std::string expected = fixed ? fixed : line;
        EXPECT_EQ(normalizeFlowProxyLine(line), expected);
        EXPECT_EQ(lineWritten("proxies", line), expected);
    }
}

TEST(FilterFlowProxyList, RemovesHiddenMembersFromTheFirstInlineList) {
    const std::pair<const char*, const char*> cases[] = {
        {"- {name: Proxy, type: select, proxies: [自动选择,故障转移, HK 01 ,'JP 02', DIRECT]}",
         "- {name: Proxy, type: select, proxies: [HK 01, 'JP 02']}"},
        {"- {name: P, type: select, proxies: [ HK 01 ,JP 02\t]}", "- {name: P, type: select, proxies: [HK 01, JP 02]}"},
        {"- {name: P, type: select, proxies: [HK 01, , JP 02]}",
         "- {name: P, type: select, proxies: [HK 01, , JP 02]}"},
        {"- {name: P, type: select, proxies: [HK 01,,Auto]}", "- {name: P, type: select, proxies: [HK 01, ]}"},
        {"- {name: P, type: select, proxies: ['HK, 01', \"Auto\", ' Fallback ']}",
         "- {name: P, type: select, proxies: ['HK, 01']}"},
        {"- {name: P, proxies: [Auto, HK 01], extra: {proxies: [Auto]}}",
         "- {name: P, proxies: [HK 01], extra: {proxies: [Auto]}}"},
        // A "]" inside a quoted member does not end the list.
        {"- {name: P, type: select, proxies: ['[专线] JP 01', 自动选择, \"a]b\", Auto]}",
         "- {name: P, type: select, proxies: ['[专线] JP 01', \"a]b\"]}"},
        // Unchanged: no closing bracket on the line, no inline list.
        {"- {name: P, type: select, proxies: [Auto, HK 01", nullptr},
        {"- {name: P, type: select, use: [provider]}", nullptr},
        {"- {name: P, type: select, proxies:[Auto, HK 01]}", nullptr},
    };
    for (const auto& [line, filtered] : cases) {
        const std::string expected = filtered ? filtered : line;
        EXPECT_EQ(filterFlowProxyList(line), expected);
        EXPECT_EQ(lineWritten("proxy-groups", line), expected);
    }
    EXPECT_EQ(lineWritten("proxy-groups", "- {name: 自动选择, type: url-test, proxies: [HK 01, JP 02]}"), std::nullopt);
    EXPECT_EQ(lineWritten("proxy-groups", "- {type: select, servername: Auto, name: P, proxies: [HK 01]}"),
              "- {type: select, servername: Auto, name: P, proxies: [HK 01]}");
}

TEST(FilterFlowProxyList, NeverLeavesAGroupWithoutMembers) {
    // The core refuses a configuration in which a group has neither members
    // nor providers, so an emptied list keeps its built-in policies, or DIRECT.
    const std::pair<const char*, const char*> cases[] = {
        {"- {name: Media, type: select, proxies: [DIRECT, REJECT]}",
         "- {name: Media, type: select, proxies: [DIRECT, REJECT]}"},
        {"- {name: M, type: select, proxies: [REJECT, 自动选择, 'DIRECT' ]}",
         "- {name: M, type: select, proxies: [REJECT, 'DIRECT']}"},
        {"- {name: M, type: select, proxies: [自动选择, 剩余流量：1 GB]}", "- {name: M, type: select, proxies: [DIRECT]}"},
        {"- {name: M, type: select, proxies: [Auto, , ]}", "- {name: M, type: select, proxies: [DIRECT]}"},
        {"- {name: M, type: select, proxies: []}", "- {name: M, type: select, proxies: [DIRECT]}"},
        // A key that merely ends in "use" names no providers.
        {"- {name: M, type: select, proxies: [Auto], reuse: 1}",
         "- {name: M, type: select, proxies: [DIRECT], reuse: 1}"},
        // With providers the group has members: the list is emptied as it is.
        {"- {name: M, type: select, use: [subs], proxies: [Auto, DIRECT]}",
         "- {name: M, type: select, use: [subs], proxies: []}"},
        {"- {name: M, type: select, proxies: [DIRECT],use: [subs]}",
         "- {name: M, type: select, proxies: [],use: [subs]}"},
    };
    for (const auto& [line, filtered] : cases) {
        EXPECT_EQ(filterFlowProxyList(line), filtered);
        EXPECT_EQ(lineWritten("proxy-groups", line), filtered);
    }
}

TEST(SanitizeSubscriptionYaml, RulesForADroppedGroupGoToTheMainSelector) {
    const std::string groups =
        "proxy-groups:\n"
        "  - {name: 自动选择, type: url-test, proxies: [HK 01]}\n"
        "  - {name: Lumox, type: select, proxies: [自动选择, HK 01]}\n"
        "  - {name: 故障转移, type: fallback, proxies: [HK 01]}\n"
        "rules:\n";
    const std::pair<const char*, const char*> cases[] = {
        {"  - DOMAIN-SUFFIX,speedtest.net,自动选择", "  - DOMAIN-SUFFIX,speedtest.net,Lumox"},
        {"  - 'IP-CIDR,10.0.0.0/8,故障转移,no-resolve'", "  - 'IP-CIDR,10.0.0.0/8,Lumox,no-resolve'"},
        {"  - MATCH,自动选择", "  - MATCH,Lumox"},
        {"  - AND,((NETWORK,UDP),(DST-PORT,443)),自动选择", "  - AND,((NETWORK,UDP),(DST-PORT,443)),Lumox"},
        // Unchanged: a kept target, a built-in, a dropped name in another field.
        {"  - DOMAIN,a.example,Lumox", nullptr},
        {"  - DOMAIN,a.example,DIRECT", nullptr},
        {"  - DOMAIN,自动选择,REJECT", nullptr},
    };
    for (const auto& [rule, retargeted] : cases) {
        const std::string output = sanitizeSubscriptionYaml(groups + rule + "\n");
        EXPECT_TRUE(output.ends_with(std::string("rules:\n") + (retargeted ? retargeted : rule) + "\n")) << output;
    }
    // Without a selector group to send them to, rules stay as they were.
    EXPECT_EQ(sanitizeSubscriptionYaml("proxy-groups:\n  - {name: Auto, type: url-test, proxies: [A]}\nrules:\n  - MATCH,Auto"),
              "proxy-groups:\nrules:\n  - MATCH,Auto");
}

TEST(SanitizeSubscriptionYaml, RewritesAWholeFile) {
    const std::string input =
        "allow-lan: true\n"
        "proxies:\n"
        "  - {name: 剩余流量：12.3 GB, type: socks5, server: 192.0.2.1, port: 80}\n"
        "  - {name: HK 01, type: socks5, server: 192.0.2.1, port: 80}\n"
        "  - {name: SG 03, type: anytls, server: 192.0.2.3, port: 443}\n"
        "proxy-groups:\n"
        "  - {name: Proxy, type: select, proxies: [自动选择, HK 01]}\n"
        "  - {name: 自动选择, type: url-test, proxies: [HK 01]}\n"
        "rules:\n"
        "  - MATCH,Proxy\n";
    EXPECT_EQ(sanitizeSubscriptionYaml(input),
              "allow-lan: true\n"
              "proxies:\n"
              "  - {name: HK 01, type: socks5, server: 192.0.2.1, port: 80}\n"
              "  - {name: SG 03, type: anytls, server: 192.0.2.3, port: 443, client-fingerprint: chrome }\n"
              "proxy-groups:\n"
              "  - {name: Proxy, type: select, proxies: [HK 01]}\n"
              "rules:\n"
              "  - MATCH,Proxy\n");
}

TEST(SanitizeSubscriptionYaml, SplitsAtEveryLineBreakCharacter) {
    for (const std::string lineBreak : {"\n", "\v", "\f", "\r", "\u0085", "\u2028", "\u2029"}) {
        const std::string input =
            "proxies:" + lineBreak + "  - {name: Auto, type: ss}" + lineBreak + "  - {name: HK, type: ss}";
        EXPECT_EQ(sanitizeSubscriptionYaml(input), "proxies:\n  - {name: HK, type: ss}") << input;
    }
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"\n", "\n"},
        {"a\r\nb\r\n", "a\n\nb\n\n"},
        {"a\n\n\u2028b", "a\n\n\nb"},
        {"proxies:\n  - {name: Auto}\n", "proxies:\n"},
        // A stray half of a line-break sequence is an ordinary byte.
        {"a\xe2\x80" "b\xc2" "c", "a\xe2\x80" "b\xc2" "c"},
    };
    for (const auto& [input, output] : cases) EXPECT_EQ(sanitizeSubscriptionYaml(input), output) << input;
}

// A group in block form names its members one a line or inline; hidden
// names leave both lists, as they leave a flow-map group's, so that no group
// names a dropped entry (the core refuses the whole file for one).
TEST(SanitizeSubscriptionYaml, DropsHiddenNamesFromBlockFormMemberLists) {
    const std::string input =
        "proxies:\n"
        "  - {name: '剩余流量：187 GB', type: ss, server: 192.0.2.1, port: 443}\n"
        "  - {name: HK 01, type: ss, server: 192.0.2.2, port: 443}\n"
        "proxy-groups:\n"
        "  - name: G\n"
        "    type: select\n"
        "    proxies:\n"
        "      - '剩余流量：187 GB'\n"
        "      - \"套餐到期：2026-01-01\"\n"
        "      - 剩余流量：187 GB # the notice\n"
        "      # a comment stays\n"
        "      - HK 01\n"
        "      - 'Auto, HK'\n"
        "    url: http://www.gstatic.com/generate_204\n"
        "  - name: Built-ins only\n"
        "    type: select\n"
        "    proxies: # at the key's column\n"
        "    - 自动选择\n"
        "    - REJECT\n"
        "    - DIRECT\n"
        "  - name: Notices only\n"
        "    type: select\n"
        "    proxies:\n"
        "      - 剩余流量：187 GB\n"
        "  - name: Inline\n"
        "    type: select\n"
        "    proxies: [自动选择, HK 01]\n"
        "rules:\n"
        "  - MATCH,G";
    const std::string expected =
        "proxies:\n"
        "  - {name: HK 01, type: ss, server: 192.0.2.2, port: 443}\n"
        "proxy-groups:\n"
        "  - name: G\n"
        "    type: select\n"
        "    proxies:\n"
        "      # a comment stays\n"
        "      - HK 01\n"
        "      - 'Auto, HK'\n"
        "    url: http://www.gstatic.com/generate_204\n"
        "  - name: Built-ins only\n"
        "    type: select\n"
        "    proxies: # at the key's column\n"
        "    - REJECT\n"
        "    - DIRECT\n"
        "  - name: Notices only\n"
        "    type: select\n"
        "    proxies:\n"
        "      - DIRECT\n"
        "  - name: Inline\n"
        "    type: select\n"
        "    proxies: [HK 01]\n"
        "rules:\n"
        "  - MATCH,G";
    EXPECT_EQ(sanitizeSubscriptionYaml(input), expected);
    // A list at the end of the text is closed there.
    EXPECT_EQ(sanitizeSubscriptionYaml("proxy-groups:\n  - name: G\n    proxies:\n      - Auto"),
              "proxy-groups:\n  - name: G\n    proxies:\n      - DIRECT");
    // Lists under other keys, and outside the groups, are not member lists.
    const std::string others =
        "proxy-groups:\n  - name: G\n    exclude:\n      - Auto\nrules:\n  - name: x\n    proxies:\n      - Auto";
    EXPECT_EQ(sanitizeSubscriptionYaml(others), others);
}

TEST(SanitizeSubscriptionYaml, PassesEveryLineOutsideFlowMapsAndMemberListsThroughByteForByte) {
    const std::string lf = testing::readText(std::string(LUMOX_TEST_FIXTURES) + "/subscriptions/block_form.yaml");
    ASSERT_FALSE(lf.empty());
    // Only the groups' member lists change: their hidden names go.
    const auto withoutHiddenMembers = [](const std::string& text) {
        return replaceAll(replaceAll(text, "      - DIRECT\n", ""), "proxies: [自动选择, DIRECT, JP 02]",
                          "proxies: [JP 02]");
    };
    ASSERT_NE(withoutHiddenMembers(lf), lf);
    EXPECT_EQ(sanitizeSubscriptionYaml(lf), withoutHiddenMembers(lf));
    // CR LF line ends: each line intact, every break a line feed and a blank
    // line (a dropped line's blank stays, as it does for a dropped flow map).
    EXPECT_EQ(sanitizeSubscriptionYaml(replaceAll(lf, "\n", "\r\n")), withoutHiddenMembers(replaceAll(lf, "\n", "\n\n")));
}

TEST(SanitizeSubscriptionYaml, OnlyTopLevelKeysWithoutValueOpenASection) {
    const std::pair<const char*, const char*> cases[] = {
        // A top-level comment ending in ":" ends the block.
        {"proxies:\n  - {name: Auto}\n# groups:\n  - {name: Auto}", "proxies:\n# groups:\n  - {name: Auto}"},
        // Indented keys, keys with a value on the line, and keys followed by a
        // comment do not.
        {"proxies:\n  nested:\n  - {name: Auto}", "proxies:\n  nested:"},
        {"proxies:\nallow-lan: true\n  - {name: Auto}", "proxies:\nallow-lan: true"},
        {"proxies:   \n- {name: Auto}\n- {name: HK, type: anytls}",
         "proxies:   \n- {name: HK, type: anytls, client-fingerprint: chrome }"},
        {"\tproxies:\n  - {name: Auto}", "\tproxies:\n  - {name: Auto}"},
        {"Proxies:\n  - {name: Auto}", "Proxies:\n  - {name: Auto}"},
        {"proxies :\n  - {name: Auto}", "proxies :\n  - {name: Auto}"},
        // Flow maps in any other block are never changed.
        {"rules:\n  - {name: Auto, type: anytls}\ndns:\n  - {name: M, proxies: [DIRECT]}",
         "rules:\n  - {name: Auto, type: anytls}\ndns:\n  - {name: M, proxies: [DIRECT]}"},
    };
    for (const auto& [input, output] : cases) EXPECT_EQ(sanitizeSubscriptionYaml(input), output) << input;
}

TEST(SanitizeSubscriptionYaml, CopesWithHostileInput) {
    // Ill-formed UTF-8 is carried through as bytes; it is no part of a hidden
    // name it follows.
    EXPECT_EQ(sanitizeSubscriptionYaml("\xc0\xaf:\n\xff\nproxies:\n  - {name: Auto\xff, type: ss}\n"
                                       "  - {name: \xed\xa0\x80, type: anytls}\n  - {name: 剩余流量\xfe}"),
              "\xc0\xaf:\n\xff\nproxies:\n  - {name: Auto\xff, type: ss}\n"
              "  - {name: \xed\xa0\x80, type: anytls, client-fingerprint: chrome }");

    // One-megabyte lines: a group listing 100,000 members, half of them
    // hidden, and a proxy line without any separator.
    std::string members;
    std::string kept;
    for (int i = 0; i < 50000; ++i) {
        members += "N" + std::to_string(i) + ", Auto, ";
        kept += (i == 0 ? "N" : ", N") + std::to_string(i);
    }
    EXPECT_EQ(sanitizeSubscriptionYaml("proxy-groups:\n  - {name: Big, type: select, proxies: [" + members + "]}"),
              "proxy-groups:\n  - {name: Big, type: select, proxies: [" + kept + "]}");
    const std::string longProxy = "proxies:\n  - {name: " + std::string(1 << 20, 'x') + "}";
    EXPECT_EQ(sanitizeSubscriptionYaml(longProxy), longProxy);
    const std::string longQuotes = "proxies:\n  - {" + replaceAll(std::string(1 << 17, '.'), ".", "name: '") + "}";
    EXPECT_EQ(sanitizeSubscriptionYaml(longQuotes), longQuotes);
}

TEST(FlowMapName, ReadsTheNameKeyAtAKeyBoundary) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"- {name: HK 01, type: ss}", "HK 01"},
        {"- {name: 'A, B', type: ss}", "A, B"},
        {"- {name: \"A, 'B'\", type: ss}", "A, 'B'"},
        {"- {name:HK}", "HK"},
        {"- {name:\u3000HK 01 \t, type: ss}", "HK 01"},
        {"- {type: ss, name: last}", "last"},
        {"- {name: 'unclosed, type: ss}", "'unclosed"},
        {"- {name: , type: ss}", ""},
        {"- {name:   }", ""},
        {"- {name:, type: ss}", std::nullopt},
        {"- {type: ss}", std::nullopt},
        {"name: bare", "bare"},
        // The end of a longer key is no name key.
        {"- {servername: sni.example, name: HK 01}", "HK 01"},
        {"- {type: trojan, sni: a, servername: b}", std::nullopt},
        {"- {first-name: a, name: b}", "b"},
        {"- {username: u,name: HK}", "HK"},
        {"- {port: 1,\tname: HK}", "HK"},
    };
    for (const auto& [line, name] : cases) {
        const std::optional<std::string_view> found = flowMapName(line);
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, name) << line;
    }
}

TEST(SplitFlowList, SplitsAtCommasOutsideQuotes) {
    const std::pair<const char*, Lines> cases[] = {
        {"", {}},
        {" a , b\t", {"a", "b"}},
        {"\u3000a\u3000,b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a, ", {"a"}},
        {"'a, b', \"c, d\"", {"'a, b'", "\"c, d\""}},
        {"'a \" b, c' , d", {"'a \" b, c'", "d"}},
        {"'open, x, y", {"'open, x, y"}},
    };
    for (const auto& [text, items] : cases) EXPECT_EQ(splitFlowList(text), items) << text;
}

TEST(UnquoteYamlScalar, TrimsAndRemovesOnePairOfQuotes) {
    const std::pair<const char*, const char*> cases[] = {
        {"'a'", "a"},           {"\"a\"", "a"},         {" \n'a b'\t", "a b"},      {"\u3000\"x\"\u2028", "x"},
        {"' a '", " a "},       {"''", ""},             {"'", "'"},                 {"'a\"", "'a\""},
        {"'it''s'", "it''s"},   {"\"a\\n\"", "a\\n"},   {"a 'b'", "a 'b'"},
    };
    for (const auto& [text, unquoted] : cases) EXPECT_EQ(unquoteYamlScalar(text), unquoted) << text;
}

}  // namespace
}  // namespace lumox

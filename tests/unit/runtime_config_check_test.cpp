#include "config/runtime_config_check.hpp"

#include "config/runtime_config_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumox {
namespace {

const std::string own = runtimeSettingsTail("rule", false, {}, "s3cret");
const std::string body = "proxies:\n  - {name: HK 01, type: ss, server: hk.example.com, port: 443}\nrules:\n  - MATCH,DIRECT\n";

TEST(CheckRuntimeConfigTopLevel, AcceptsABlockMappingWithTheApplicationsOwnSettings) {
    EXPECT_EQ(checkRuntimeConfigTopLevel(body + own, own), std::nullopt);
    const std::string withTun = runtimeSettingsTail("global", true, {}, "s3cret");
    EXPECT_EQ(checkRuntimeConfigTopLevel(body + withTun, withTun), std::nullopt);
    // Directives, an explicit document start and end, comments, keys the core
    // does not know, and nested keys of any name are no concern.
    const std::string decorated = "%YAML 1.1\n---\n# note\nebpf: {redirect-to-tun: [eth0]}\n"
                                  "proxy-providers:\n  p: {type: http, url: 'http://a.example/p', interval: 3600,"
                                  " tun: x, port: 1}\n" + body + own + "...\n";
    EXPECT_EQ(checkRuntimeConfigTopLevel(decorated, own), std::nullopt);
}

// The application's own keys: once each, with exactly the value it wrote;
// the comparison is of the values as read, so layout does not matter but a
// quoted number is not the number.
TEST(CheckRuntimeConfigTopLevel, TheApplicationsKeysStandOnceWithItsValues) {
    const std::pair<std::string, const char*> cases[] = {
        {"\"p\\x6frt\": 7890\n" + body + own, "the subscription sets \"port\", which Lumox does not allow"},
        {body + own + "mode: global\n", "the subscription sets \"mode\", which Lumox does not allow"},
        // The value only: the subscription's own "port" took the place of ours.
        {body + "\nport: 7890\n" + own.substr(own.find("socks-port")),
         "the subscription sets \"port\", which Lumox does not allow"},
        {body + "\nport: '33210'\n" + own.substr(own.find("socks-port")),
         "the subscription sets \"port\", which Lumox does not allow"},
        // An unclosed quote at the end swallows the settings that follow.
        {body + "note: \"unclosed\n" + own + "\"\n", "the subscription hides \"allow-lan\", which Lumox sets itself"},
    };
    for (const auto& [text, reason] : cases) EXPECT_EQ(checkRuntimeConfigTopLevel(text, own), reason) << text;
}

TEST(CheckRuntimeConfigTopLevel, RefusesWhatIsNotOneBlockMappingOfPlainKeys) {
    const std::pair<std::string, std::string> cases[] = {
        {"{mixed-port: 1, tun: {enable: true}}", "the subscription writes its settings as one flow mapping, which Lumox "
                                                  "does not read"},
        {"- a\n- b\n", "the subscription is not a YAML mapping of settings"},
        {"just text\n", "the subscription is not a YAML mapping of settings"},
        {"!!map\nrules: []\n", "the subscription is not a YAML mapping of settings"},
        {"", "the subscription holds no settings"},
        {body + own + "---\ntun: {enable: true}\n", "the subscription holds more than one YAML document"},
        {"? [tun]\n: {enable: true}\n" + body + own, "the subscription has a top-level key that is not plain text"},
        {"!!binary dHVu: {enable: true}\n" + body + own, "the subscription has a top-level key that is not plain text"},
        {"a: &k tun\n*k : {enable: true}\n" + body + own, "the subscription has a top-level key that is not plain text"},
        {"rules: []\n" + body + own, "the subscription sets \"rules\" twice"},
    };
    for (const auto& [text, reason] : cases) EXPECT_EQ(checkRuntimeConfigTopLevel(text, own), reason) << text;
}

// Nested lines decide what stands at the top level where they open or close
// a quote or a bracket, or continue a complex key: the answer is the one the
// whole text gives.
TEST(CheckRuntimeConfigTopLevel, ReadsNestedLinesWhereTheyDecideTheTopLevel) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"note: \"a long\n  wrapped text\"\n" + body + own, std::nullopt},
        {"x:\n  - \"open\ntun: {enable: true}\n  close\"\n" + body + own, std::nullopt},
        {"a: [1,\n  2]\ntun: {enable: true}\n" + body + own, "the subscription sets \"tun\", which Lumox does not allow"},
        {"?\n  \"t\\x75n\"\n: {enable: true}\n" + body + own, "the subscription sets \"tun\", which Lumox does not allow"},
        {"a: |\n  tun: {enable: true}\n" + body + own, std::nullopt},
        // A document whose top level is indented.
        {"---\n  tun: {enable: true}\n" + own, "the subscription sets \"tun\", which Lumox does not allow"},
        // A tab cannot indent: the core refuses the file, and so does the check.
        {"a:\n\t- b\n" + body + own,
         "the subscription is not valid YAML: while scanning for the next token, found character that cannot start "
         "any token at line 2, column 1"},
    };
    for (const auto& [text, reason] : cases) EXPECT_EQ(checkRuntimeConfigTopLevel(text, own), reason) << text;
}

TEST(CheckRuntimeConfigTopLevel, NamesWhereTheTextIsNotYaml) {
    const auto reason = checkRuntimeConfigTopLevel("a: 1\nb: [1, 2\n" + own, own);
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->starts_with("the subscription is not valid YAML: ")) << *reason;
    EXPECT_NE(reason->find("at line "), std::string::npos) << *reason;
    // Ill-formed UTF-8, which the core's reader refuses too.
    const auto bytes = checkRuntimeConfigTopLevel("a: \xff\n" + own, own);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->starts_with("the subscription is not valid YAML: ")) << *bytes;
}

}  // namespace
}  // namespace lumox

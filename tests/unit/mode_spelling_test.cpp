/*
 * Pins down how a routing mode written in English, Chinese, Japanese or Korean is reduced to
 * "global", "rule" or "direct", and how a mode is picked out of a call's arguments. The first
 * three tests cover the spelling lookup: what matches, which Unicode forms count as equal, and
 * what gives no value. The last covers the reader of arguments, which accepts such spellings and
 * gives no value when it finds none.
 */
#include "config/mode_spelling.hpp"

#include "bridge/commands/command_support.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

TEST(NormalizedMihomoMode, EverySpellingGivesItsCanonicalMode) {
    const std::pair<const char*, const char*> cases[] = {
        {"global", "global"}, {"全局", "global"}, {"全局模式", "global"}, {"全域", "global"}, {"全域模式", "global"},
        {"global mode", "global"}, {"グローバル", "global"}, {"グローバルモード", "global"}, {"글로벌", "global"},
        {"글로벌 모드", "global"}, {"rule", "rule"}, {"规则", "rule"}, {"规则模式", "rule"}, {"規則", "rule"},
        {"規則模式", "rule"}, {"rule mode", "rule"}, {"rules", "rule"}, {"ルール", "rule"}, {"ルールモード", "rule"},
        {"규칙", "rule"}, {"규칙 모드", "rule"}, {"direct", "direct"}, {"直连", "direct"}, {"直连模式", "direct"},
        {"直連", "direct"}, {"直連模式", "direct"}, {"direct mode", "direct"}, {"ダイレクト", "direct"},
        {"ダイレクトモード", "direct"}, {"직접", "direct"}, {"직접 모드", "direct"},
        // Trimming (Unicode spaces and line breaks too) and lower-casing.
        {"GLOBAL", "global"}, {" Direct ", "direct"}, {"Global Mode", "global"}, {"\u3000规则\n", "rule"},
        {"\tRULES\r\n", "rule"},
    };
    // The result is an optional, and an empty one compares unequal to any text, so an unrecognised
    // spelling fails here without throwing.
    for (const auto& [spelling, mode] : cases) EXPECT_EQ(normalizedMihomoMode(spelling), mode) << spelling;
}

// The bytes differ although the text reads the same: U+30AF followed by U+3099 has to match the
// single character U+30B0.
TEST(NormalizedMihomoMode, CanonicallyEquivalentFormsMatch) {
    // "글로벌" written as decomposed Hangul jamo, and グ as ク plus a combining mark.
    EXPECT_EQ(normalizedMihomoMode("\u1100\u1173\u11af\u1105\u1169\u1107\u1165\u11af"), "global");
    EXPECT_EQ(normalizedMihomoMode("\u30af\u3099ローバル"), "global");
}

// Only the ends are trimmed: two spaces inside "global  mode" are not collapsed, and neither a
// prefix nor extra words match. The answer is no value, not a default mode.
TEST(NormalizedMihomoMode, AnythingElseIsNotRecognised) {
    for (const char* spelling : {"", "global  mode", "global-mode", "glob", "rule mode x", "0"})
        EXPECT_EQ(normalizedMihomoMode(spelling), std::nullopt) << spelling;
    EXPECT_EQ(normalizedMihomoMode(std::nullopt), std::nullopt);
}

// Only the first argument counts, so "global" after "nope" is not reached. In an object an
// unrecognised value does not end the search: "sideways" under mode is passed over for
// routingMode, but when both are recognised mode wins.
TEST(RuntimeModeFromArgs, ReadsTextOrTheFirstRecognisedObjectKey) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"([])", std::nullopt},
        {R"(["全域模式"])", "global"},
        {R"(["nope", "global"])", std::nullopt},
        {R"([{"mode": "sideways", "routingMode": "direct"}])", "direct"},
        {R"([{"routing_mode": "Rule"}])", "rule"},
        {R"([{"mode": 1}])", std::nullopt},
        {R"([{"mode": "global", "routingMode": "direct"}])", "global"},
        {R"([true])", std::nullopt},
    };
    for (const auto& [args, mode] : cases) EXPECT_EQ(runtimeModeFromArgs(Json::parse(args)), mode) << args;
}

}  // namespace
}  // namespace lumox

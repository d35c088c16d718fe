/*
 * Checks which names are left out of the list of proxy choices. isHiddenProxyChoice judges one
 * name: it is hidden when, trimmed and in canonical Unicode form, it equals an entry of the first
 * table or begins with an entry of the second. filteredProxyChoices applies that rule to a list.
 * The two tables here repeat the names the code is expected to know, so a name added there needs
 * an entry here to be tested.
 */
#include "config/hidden_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumox {
namespace {

// Group names and built-in policies hidden as whole names only.
const char* const exactNames[] = {
    "自动选择", "自動選擇", "Auto Select", "Automatic", "Auto", "自動選択", "자동 선택",
    "故障转移", "故障轉移", "Fallback", "フェイルオーバー", "장애 조치", "DIRECT", "REJECT",
};

// Notices hidden whatever follows them.
const char* const noticePrefixes[] = {
    "剩余流量", "剩餘流量", "距离下次重置", "距離下次重置", "下次重置", "套餐到期", "Remaining Traffic",
    "Next Reset", "Reset", "Plan Expires", "Expires", "残り通信量", "次回リセット", "プラン期限",
    "有効期限", "남은 트래픽", "다음 초기화", "플랜 만료", "만료",
};

// Something added on either side makes it an ordinary name: "Auto 2" and "xAuto" stay visible. An
// entry may move to this table just if it does not begin with a notice prefix, or the check with "
// 2" fails.
TEST(IsHiddenProxyChoice, ExactNamesAreHiddenOnlyAsWholeNames) {
    for (const std::string name : exactNames) {
        EXPECT_TRUE(isHiddenProxyChoice(name)) << name;
        EXPECT_FALSE(isHiddenProxyChoice(name + " 2")) << name;
        EXPECT_FALSE(isHiddenProxyChoice("x" + name)) << name;
    }
}

// The notice may be followed by anything or nothing, but must come first: "Reset：12.3 GB" is
// hidden, "HK Reset" is not. The separator here is the full-width colon.
TEST(IsHiddenProxyChoice, NoticePrefixesHideEveryNameBeginningWithThem) {
    for (const std::string prefix : noticePrefixes) {
        EXPECT_TRUE(isHiddenProxyChoice(prefix)) << prefix;
        EXPECT_TRUE(isHiddenProxyChoice(prefix + "：12.3 GB")) << prefix;
        EXPECT_FALSE(isHiddenProxyChoice("HK " + prefix)) << prefix;
    }
}

// Trimming affects the ends alone, so "Auto  Select" with two inner spaces stays visible. Case
// counts as well, which keeps "direct" and "AUTO". "Automatic selection" and "Autumn" show that
// "Automatic" and "Auto" do not work as prefixes. A name that is empty after trimming is not
// hidden.
TEST(IsHiddenProxyChoice, TrimsWhiteSpaceAndLineBreaksButKeepsCase) {
    const std::pair<const char*, bool> cases[] = {
        {" DIRECT ", true},
        {"\t\u3000Auto Select\u00a0\r\n", true},
        {"\u2028Fallback\u0085", true},
        {"\u2003Reset: 2024-07-01", true},
        {"direct", false},
        {"AUTO", false},
        {"fallback", false},
        {"auto select", false},
        {"Auto  Select", false},
        {"Automatic selection", false},
        {"Autumn", false},
        {"HK 01", false},
        {"", false},
        {" \t\u3000\n", false},
    };
    for (const auto& [name, hidden] : cases) EXPECT_EQ(isHiddenProxyChoice(name), hidden) << name;
}

// The same text can arrive composed or as base letters with marks, and the bytes then differ. The
// names must be compared in one canonical form, or a notice in decomposed Korean or Japanese would
// stay visible. The last padded entry needs both trimming and composing to match.
TEST(IsHiddenProxyChoice, CanonicallyEquivalentSpellingsMatch) {
    const char* const decomposed[] = {
        "\u110c\u1161\u1103\u1169\u11bc \u1109\u1165\u11ab\u1110\u1162\u11a8",  // 자동 선택 as jamo
        "\u30d5\u30a7\u30a4\u30eb\u30aa\u30fc\u30cf\u3099\u30fc",              // フェイルオーバー, バ as ハ + mark
        "\u30d5\u309a\u30e9\u30f3\u671f\u9650 2025-01-01",                       // プラン期限… with プ as フ + mark
        " \u1106\u1161\u11ab\u1105\u116d 2025-01-01\n",                          // 만료… as jamo, padded
    };
    for (const char* name : decomposed) EXPECT_TRUE(isHiddenProxyChoice(name)) << name;
    // Canonical equivalence only: compatibility forms such as full-width
    // letters stay different names.
    EXPECT_FALSE(isHiddenProxyChoice("\uff24\uff29\uff32\uff25\uff23\uff34"));
}

// Bytes that are not UTF-8 must neither stop the comparison nor be dropped. After a notice prefix
// they are part of the free text; after "Auto" the byte \xff makes a different name, where
// dropping it would leave "Auto". The last name begins with the first two of the three bytes of 剩,
// which is not enough to match.
TEST(IsHiddenProxyChoice, IllFormedBytesAreOrdinaryCharacters) {
    EXPECT_TRUE(isHiddenProxyChoice("剩余流量\xff 1 GB"));
    EXPECT_FALSE(isHiddenProxyChoice("Auto\xff"));
    EXPECT_FALSE(isHiddenProxyChoice("\xe5\x89 HK"));
}

// Duplicates survive: both "HK 01" entries come back, each in its place. " REJECT" is removed
// although it has a leading space, because the comparison trims it.
TEST(FilteredProxyChoices, KeepsTheOtherNamesInTheirOrder) {
    const std::vector<std::string> names = {"Auto", "HK 01", "剩余流量：12.3 GB", "JP 02", " REJECT", "HK 01"};
    EXPECT_EQ(filteredProxyChoices(names), (std::vector<std::string>{"HK 01", "JP 02", "HK 01"}));
    EXPECT_TRUE(filteredProxyChoices(std::vector<std::string>{}).empty());
}

}  // namespace
}  // namespace lumox

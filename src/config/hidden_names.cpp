#include "config/hidden_names.hpp"

#include "platform/text/unicode_text.hpp"

#include <unicode/normalizer2.h>

#include <algorithm>
#include <array>
#include <vector>

namespace lumox {
namespace {

// Automatic-choice and fallback group names in Chinese (simplified and
// traditional), English, Japanese and Korean, and the two built-in policies.
// Matched as whole names. All entries are in NFC.
constexpr std::array<std::string_view, 14> hiddenNames = {
    "自动选择", "自動選擇", "Auto Select", "Automatic", "Auto", "自動選択", "자동 선택",
    "故障转移", "故障轉移", "Fallback", "フェイルオーバー", "장애 조치", "DIRECT", "REJECT",
};

// Remaining-traffic, next-reset and plan-expiry notices in the same languages;
// a name that begins with one of these is hidden. All entries are in NFC.
constexpr std::array<std::string_view, 19> hiddenNamePrefixes = {
    "剩余流量", "剩餘流量", "距离下次重置", "距離下次重置", "下次重置", "套餐到期", "Remaining Traffic",
    "Next Reset", "Reset", "Plan Expires", "Expires", "残り通信量", "次回リセット", "プラン期限",
    "有効期限", "남은 트래픽", "다음 초기화", "플랜 만료", "만료",
};

// The entries grouped by their first byte, so that a name is compared with
// the few entries that can match it (most node names begin with a byte that
// no entry begins with).
struct HiddenTables {
    std::array<std::vector<std::string_view>, 256> names;
    std::array<std::vector<std::string_view>, 256> prefixes;
};

const HiddenTables& hiddenTables() {
    static const HiddenTables tables = [] {
        HiddenTables grouped;
        for (const std::string_view name : hiddenNames)
            grouped.names[static_cast<unsigned char>(name[0])].push_back(name);
        for (const std::string_view prefix : hiddenNamePrefixes)
            grouped.prefixes[static_cast<unsigned char>(prefix[0])].push_back(prefix);
        return grouped;
    }();
    return tables;
}

bool matchesHiddenTables(std::string_view name) {
    if (name.empty()) return false;
    const auto first = static_cast<unsigned char>(name[0]);
    const HiddenTables& tables = hiddenTables();
    const auto& names = tables.names[first];
    if (std::find(names.begin(), names.end(), name) != names.end()) return true;
    const auto& prefixes = tables.prefixes[first];
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

// Most names are ASCII or already in NFC: those are compared as they are,
// without building a normalised copy.
bool isKnownNfc(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    const bool normalized =
        normalizer->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
    return U_SUCCESS(status) && normalized;
}

}  // namespace

bool isHiddenProxyChoice(std::string_view name) {
    const std::string_view trimmed = trimUnicodeWhitespace(name);
    if (isKnownNfc(trimmed)) return matchesHiddenTables(trimmed);
    return matchesHiddenTables(nfc(trimmed));
}

std::vector<std::string> filteredProxyChoices(std::span<const std::string> names) {
    std::vector<std::string> kept;
    kept.reserve(names.size());
    for (const std::string& name : names)
        if (!isHiddenProxyChoice(name)) kept.push_back(name);
    return kept;
}

}  // namespace lumox

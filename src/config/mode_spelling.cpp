#include "config/mode_spelling.hpp"

#include "platform/text/unicode_text.hpp"

#include <array>
#include <unordered_map>

namespace lumox {
namespace {

struct Spelling {
    std::string_view text;
    std::string_view mode;
};

constexpr std::array<Spelling, 31> spellings = {{
    {"global", "global"}, {"全局", "global"}, {"全局模式", "global"}, {"全域", "global"}, {"全域模式", "global"},
    {"global mode", "global"}, {"グローバル", "global"}, {"グローバルモード", "global"}, {"글로벌", "global"},
    {"글로벌 모드", "global"},
    {"rule", "rule"}, {"规则", "rule"}, {"规则模式", "rule"}, {"規則", "rule"}, {"規則模式", "rule"},
    {"rule mode", "rule"}, {"rules", "rule"}, {"ルール", "rule"}, {"ルールモード", "rule"}, {"규칙", "rule"},
    {"규칙 모드", "rule"},
    {"direct", "direct"}, {"直连", "direct"}, {"直连模式", "direct"}, {"直連", "direct"}, {"直連模式", "direct"},
    {"direct mode", "direct"}, {"ダイレクト", "direct"}, {"ダイレクトモード", "direct"}, {"직접", "direct"},
    {"직접 모드", "direct"},
}};

// The table keyed by NFC text, so that decomposed Hangul or kana with
// combining marks match their composed spellings.
const std::unordered_map<std::string, std::string>& spellingTable() {
    static const auto table = [] {
        std::unordered_map<std::string, std::string> map;
        for (const auto& spelling : spellings) map.emplace(nfc(spelling.text), std::string(spelling.mode));
        return map;
    }();
    return table;
}

}  // namespace

std::optional<std::string> normalizedMihomoMode(std::optional<std::string_view> spelling) {
    const std::string key = nfc(lowercased(trimUnicodeWhitespace(spelling.value_or(""))));
    const auto& table = spellingTable();
    if (auto found = table.find(key); found != table.end()) return found->second;
    return std::nullopt;
}

}  // namespace lumox

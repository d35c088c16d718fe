/*
 * Supplies the shell's own words in five languages. A fixed table holds one row per text and one
 * column per language, and the enumerators themselves serve as indices, so the order of ShellText
 * and ShellLanguage must match the table. Texts with a node name or a number in them are put
 * together by their own functions. The views that shellText hands out point at string literals and
 * stay valid for the whole run.
 */
#include "app_core/shell_texts.hpp"

#include <array>
#include <cstddef>

namespace lumox {
namespace {

// One row per ShellText, in its order; columns zh, zhHant, en, ja, ko. The
// words the front-end uses for the same things are taken from it.
constexpr std::array<std::array<std::string_view, 5>, 22> table = {{
    {"已连接", "已連接", "Connected", "接続済み", "연결됨"},
    {"未连接", "未連接", "Not connected", "未接続", "연결 안 됨"},
    {"连接", "連接", "Connect", "接続", "연결"},
    {"断开连接", "斷開連接", "Disconnect", "切断", "연결 끊기"},
    {"正在连接…", "正在連接…", "Connecting…", "接続中…", "연결 중…"},
    {"正在断开…", "正在斷開…", "Disconnecting…", "切断中…", "연결 해제 중…"},
    {"规则模式", "規則模式", "Rule Mode", "ルールモード", "규칙 모드"},
    {"全局模式", "全域模式", "Global Mode", "グローバルモード", "글로벌 모드"},
    {"直连模式", "直連模式", "Direct Mode", "ダイレクトモード", "직접 모드"},
    {"节点线路", "節點線路", "Node Line", "ノード回線", "노드 라인"},
    {"暂无节点", "暫無節點", "No nodes yet", "ノードがありません", "노드 없음"},
    {"更多节点…", "更多節點…", "More nodes…", "その他のノード…", "노드 더 보기…"},
    {"显示窗口", "顯示視窗", "Show Window", "ウィンドウを表示", "창 보기"},
    {"退出", "結束", "Quit", "終了", "종료"},
    {"连接已断开", "連接已斷開", "Connection lost", "接続が切断されました", "연결이 끊어졌습니다"},
    {"代理核心已停止，系统代理已关闭", "代理核心已停止，系統代理已關閉", "The proxy core stopped; the system proxy is off",
     "プロキシコアが停止し、システムプロキシをオフにしました", "프록시 코어가 중지되어 시스템 프록시를 껐습니다"},
    {"已重新连接", "已重新連接", "Reconnected", "再接続しました", "다시 연결됨"},
    {"代理核心已自动恢复", "代理核心已自動恢復", "The proxy core was restarted", "プロキシコアが自動的に復旧しました",
     "프록시 코어가 자동으로 복구되었습니다"},
    {"连接失败", "連接失敗", "Could not connect", "接続できませんでした", "연결하지 못했습니다"},
    {"套餐即将到期", "方案即將到期", "Your plan ends soon", "プランの期限が近づいています", "요금제가 곧 만료됩니다"},
    {"套餐已过期", "方案已過期", "Your plan has expired", "プランの期限が切れました", "요금제가 만료되었습니다"},
    {"续费后即可继续使用", "續費後即可繼續使用", "Renew it to keep using the service.", "更新すると引き続き利用できます。",
     "갱신하면 계속 이용할 수 있습니다."},
}};

// Ties the row count to the last enumerator, 21 + 1 = 22, so planExpiredBody has to stay last. The
// order of the rows is not checked: two swapped ones would pass.
static_assert(table.size() == static_cast<std::size_t>(ShellText::planExpiredBody) + 1, "a row for every text");

std::size_t column(ShellLanguage language) { return static_cast<std::size_t>(language); }

}  // namespace

ShellLanguage shellLanguageFromCode(std::string_view code) {
    // The codes are matched exactly, case included: "zh-Hant" or "EN" ends at simplified Chinese.
    if (code == "zhHant") return ShellLanguage::zhHant;
    if (code == "en") return ShellLanguage::en;
    if (code == "ja") return ShellLanguage::ja;
    if (code == "ko") return ShellLanguage::ko;
    return ShellLanguage::zh;
}

std::string_view shellText(ShellText text, ShellLanguage language) {
    return table[static_cast<std::size_t>(text)][column(language)];
}

std::string connectionStatusText(ShellLanguage language, bool connected, std::string_view node) {
    std::string text(shellText(connected ? ShellText::connected : ShellText::notConnected, language));
    if (connected && !node.empty()) text.append(" · ").append(node);
    return text;
}

std::string planExpiringBody(ShellLanguage language, int days) {
    const std::string n = std::to_string(days);
    switch (language) {
    case ShellLanguage::zh: return "套餐将在 " + n + " 天后到期，请及时续费";
    case ShellLanguage::zhHant: return "方案將在 " + n + " 天後到期，請及時續費";
    // Of the five, only English changes its word with the number: "1 day", "2 days".
    case ShellLanguage::en: return "Your plan expires in " + n + (days == 1 ? " day" : " days") + ". Renew it to stay connected.";
    case ShellLanguage::ja: return "プランはあと " + n + " 日で期限切れになります。お早めに更新してください。";
    case ShellLanguage::ko: return "요금제가 " + n + "일 후 만료됩니다. 미리 갱신하세요.";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a language is added without its text.
    return n;
}

}  // namespace lumox

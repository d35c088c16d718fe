#pragma once

#include <string>
#include <string_view>

namespace lumox {

// The languages of the front-end, named by the page script's codes.
enum class ShellLanguage { zh, zhHant, en, ja, ko };

// "zh", "zhHant", "en", "ja" or "ko"; simplified Chinese (the service's
// default) for anything else, the empty text of a page that said nothing too.
ShellLanguage shellLanguageFromCode(std::string_view code);

// The tray's and the notifications' own texts.
enum class ShellText {
    connected,
    notConnected,
    connect,
    disconnect,
    connecting,
    disconnecting,
    ruleMode,
    globalMode,
    directMode,
    nodes,
    noNodes,
    moreNodes,
    showWindow,
    quit,
    connectionLost,
    connectionLostBody,
    reconnected,
    reconnectedBody,
    connectFailed,
    planExpiring,
    planExpired,
    planExpiredBody,
};

std::string_view shellText(ShellText text, ShellLanguage language);

// "已连接 · NODE" (the node when one is known) or "未连接", in the language.
std::string connectionStatusText(ShellLanguage language, bool connected, std::string_view node);

// "Your plan expires in N days" (N from 1, "1 day" in English).
std::string planExpiringBody(ShellLanguage language, int days);

}  // namespace lumox

#include "bridge/page_message.hpp"

namespace lumox {

std::optional<PageMessage> decodePageMessage(std::string_view name, std::string_view text) {
    if (name != "nativeLog" && name != "nativeBridge") return std::nullopt;
    // nlohmann's parser keeps its own stack, so text of any depth parses; the
    // value is then only moved, never copied.
    Json body = Json::parse(text, nullptr, false);
    if (body.is_discarded()) body = Json();
    PageMessage message;
    if (name == "nativeLog") {
        message.isLog = true;
        message.logEntry = std::move(body);
        return message;
    }
    message.call = readScriptCall(body);
    return message;
}

}  // namespace lumox

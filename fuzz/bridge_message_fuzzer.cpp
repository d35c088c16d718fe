// libFuzzer target: a page message through the bridge's receiver to its
// answer. The input is the message body as JSON text, decoded by
// decodePageMessage as the desktop app hands it over (the relay's text, any
// depth) and as the headless host does (its line read depth-bounded, the body
// written back to text). It goes to the "nativeLog" channel (appendWebLog)
// and to the "nativeBridge" receiver, whose call runs through the command
// table (call log line with its argument preview) to handlers that parse
// arguments the way the real commands do and answer with resolve or reject
// scripts. Whatever the input, nothing crashes, each call is answered once,
// and every answer script has its fixed frame.

#include "bridge/command_table.hpp"
#include "bridge/commands/command_support.hpp"
#include "bridge/literals.hpp"
#include "bridge/page_message.hpp"
#include "fuzz_folder.hpp"
#include "platform/text/json_bounds.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace {

using lumox_fuzz::require;

// Every answer has its fixed frame and no raw line break. Text answers (the
// id and reject messages are text too) hold no raw U+2028 or U+2029 either;
// inside JSON text those are valid script since ES2019, as the writer leaves them.
void checkAnswer(const std::string& script, std::string_view prefix, bool textOnly) {
    require(script.starts_with(prefix), "answer script without its prefix");
    require(script.ends_with(");"), "answer script without its end");
    require(script.find('\n') == std::string::npos && script.find('\r') == std::string::npos, "raw line break in an answer");
    if (textOnly)
        require(script.find("\xE2\x80\xA8") == std::string::npos && script.find("\xE2\x80\xA9") == std::string::npos,
                "raw line separator in a text answer");
}

lumox::CommandTable& table(lumox::DiagnosticLog& log) {
    static lumox::CommandTable commands = [&log] {
        lumox::CommandTable built(log);
        built.add("setTun", [](const lumox::Json& args, lumox::Resolve resolve, lumox::Reject) {
            resolve(lumox::boolArg(lumox::firstArgument(args)));
        });
        built.add("updateConfig", [](const lumox::Json& args, lumox::Resolve resolve, lumox::Reject reject) {
            if (auto mode = lumox::runtimeModeFromArgs(args)) {
                resolve(*mode);
            } else {
                reject(lumox::BridgeError::missingSubscribeURL());
            }
        });
        // Echoes its arguments: the answer literal of any JSON value.
        built.add("echo", [](const lumox::Json& args, lumox::Resolve resolve, lumox::Reject) { resolve(args); });
        return built;
    }();
    return commands;
}

void receive(std::string_view text, lumox::DiagnosticLog& log) {
    const std::optional<lumox::PageMessage> line = lumox::decodePageMessage("nativeLog", text);
    require(line && line->isLog && !line->call, "a log message not decoded as one");
    log.appendWebLog(line->logEntry);
    const std::optional<lumox::PageMessage> message = lumox::decodePageMessage("nativeBridge", text);
    require(message && !message->isLog, "a call message not decoded as one");
    const std::optional<lumox::ScriptCall>& call = message->call;
    if (!call) return;
    const std::string resolvePrefix = "window.__nativeBridgeResolve && window.__nativeBridgeResolve(" +
                                      lumox::jsStringLiteral(call->id) + ", ";
    const std::string rejectPrefix = "window.__nativeBridgeReject && window.__nativeBridgeReject(" +
                                     lumox::jsStringLiteral(call->id) + ", ";
    if (call->nestedTooDeeply) {
        checkAnswer(lumox::rejectScript(call->id, lumox::nestedTooDeeplyMessage), rejectPrefix, true);
        return;
    }
    require(call->args.is_array() && lumox::jsonDepthWithin(call->args), "arguments not a bounded array");
    int answers = 0;
    table(log).handle(
        call->name, call->args,
        [&](const lumox::Json& value) {
            ++answers;
            checkAnswer(lumox::resolveScript(call->id, value), resolvePrefix, !value.is_structured());
        },
        [&](std::string literal) {
            ++answers;
            checkAnswer(lumox::resolveScriptWithLiteral(call->id, std::move(literal)), resolvePrefix, false);
        },
        [&](const lumox::BridgeError& error) {
            ++answers;
            checkAnswer(lumox::rejectScript(call->id, error.description), rejectPrefix, true);
        });
    require(answers == 1, "a call not answered exactly once");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto logFile = lumox_fuzz::folder() / "native-webview.log";
    static lumox::DiagnosticLog log(logFile);

    const lumox::Json bounded = lumox::parseJsonWithinDepth(text);
    if (!bounded.is_discarded()) {
        require(lumox::jsonDepthWithin(bounded), "the bounded parse let a deep value through");
        if (const auto written = lumox::writeJsonFragment(bounded)) receive(*written, log);
    }
    receive(text, log);

    // The log only has to take the lines; it is not kept between inputs.
    std::error_code ignored;
    std::filesystem::remove(logFile, ignored);
    return 0;
}

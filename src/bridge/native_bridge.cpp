#include "bridge/native_bridge.hpp"

#include "bridge/commands/config_commands.hpp"
#include "bridge/commands/core_commands.hpp"
#include "bridge/commands/proxy_commands.hpp"
#include "bridge/commands/system_commands.hpp"
#include "bridge/commands/web_commands.hpp"
#include "bridge/literals.hpp"
#include "bridge/page_message.hpp"
#include "lumox/build_settings.hpp"

#include <cstdlib>

namespace lumox {
namespace {

CoreSearch coreSearchFor(const DataPaths& paths, const BridgeOptions& options) {
    const char* path = std::getenv("PATH");
    return CoreSearch{options.requestedCore, paths.appSupportPath, paths.libsPath,
                      options.coreSearchPath.value_or(path ? path : "")};
}

}  // namespace

NativeBridge::NativeBridge(Platform platform, SequencedExecutor& mainQueue, BridgeOptions options)
    : platform_(std::move(platform)),
      paths_(DataPaths::from(platform_)),
      options_(std::move(options)),
      mainQueue_(mainQueue),
      log_(std::make_shared<DiagnosticLog>(paths_.logPath)),
      osBackends_(makeOsBackends(platform_, options_.launchProgram)),
      protectedStore_(std::string(build_settings::scramblerKeyText), platform_.userName),
      settings_(paths_.settingsPath, paths_.launchAgentPath, [this] { return selection_.remembered(); }),
      controllerSecret_(paths_.appSupportPath / ".lumox-controller-secret"),
      runtimeConfig_(paths_, protectedStore_, settings_, *log_, options_.ports,
                     [this] { return controllerSecret_.value(); }),
      controller_(options_.ports.controllerBaseURL(), controllerSecret_, *log_),
      supervisor_(platform_, paths_, settings_, runtimeConfig_, controller_, log_, options_.ports, options_.timings,
                  coreSearchFor(paths_, options_)),
      systemProxy_(platform_, *osBackends_.systemProxy, settings_, *log_, options_.ports.http, options_.ports.socks),
      selection_(controller_, supervisor_, systemProxy_, settings_, *log_),
      healthCheck_(controller_, selection_, *log_,
                   options_.healthProbeURL.empty() ? std::string(build_settings::healthProbeURL) : options_.healthProbeURL),
      coreWatch_(supervisor_, controller_, selection_, systemProxy_, *log_,
                 [this](const std::string& script) { mainQueue_.async([this, script] { evaluateInPage(script); }); }),
      tunMode_(settings_, runtimeConfig_, supervisor_, selection_, controller_, *log_, TunCheck::forPlatform(platform_, paths_)),
      configuration_({paths_, settings_, protectedStore_, runtimeConfig_, controller_, supervisor_, selection_, *log_,
                      HttpSession::shared()}),
      connectFlow_(configuration_, selection_, controller_, healthCheck_, systemProxy_, *log_),
      migration_(paths_, protectedStore_),
      httpRelay_(settings_, controller_, *log_, options_.ports),
      launchAtLogin_(*osBackends_.loginItem, settings_, *log_),
      externalLinks_(osBackends_.opener, *log_),
      commands_(*log_) {
    registerCommands();
    startUp();
}

NativeBridge::~NativeBridge() = default;

void NativeBridge::setWebView(std::weak_ptr<WebView> webView) { webView_ = std::move(webView); }

bool NativeBridge::didReceiveScriptMessage(std::string_view handlerName, std::string_view bodyText) {
    std::optional<PageMessage> message = decodePageMessage(handlerName, bodyText);
    if (!message) return false;
    if (message->isLog) {
        log_->appendWebLog(message->logEntry);
        return false;
    }
    std::optional<ScriptCall>& call = message->call;
    if (!call) return false;
    const std::string callId = call->id;
    if (call->nestedTooDeeply) {
        log_->append("native.bridge.refused: " + call->name + " " + std::string(nestedTooDeeplyMessage));
        mainQueue_.async([this, callId] { reject(callId, std::string(nestedTooDeeplyMessage)); });
        return true;
    }
    // The answers always hop to the main queue, even from the main thread, so
    // the page sees them in the order the callbacks were called.
    commands_.handle(
        call->name, call->args,
        [this, callId](const Json& value) { mainQueue_.async([this, callId, value] { resolve(callId, value); }); },
        [this, callId](std::string literal) {
            mainQueue_.async([this, script = resolveScriptWithLiteral(callId, std::move(literal))] { evaluateInPage(script); });
        },
        [this, callId](const BridgeError& error) {
            mainQueue_.async([this, callId, message = error.description] { reject(callId, message); });
        });
    return true;
}

void NativeBridge::evaluateInPage(const std::string& script) {
    if (auto webView = webView_.lock()) webView->evaluateJavaScript(script);
}

void NativeBridge::resolve(const std::string& id, const Json& result) { evaluateInPage(resolveScript(id, result)); }

void NativeBridge::reject(const std::string& id, const std::string& message) { evaluateInPage(rejectScript(id, message)); }

void NativeBridge::registerCommands() {
    registerConfigCommands(commands_, {platform_, options_.ports, settings_, runtimeConfig_, configuration_, selection_, systemProxy_});
    registerProxyCommands(commands_, {connectFlow_, selection_, tunMode_, settings_, supervisor_, controller_, *log_,
                                      serverListQueue_});
    registerSystemCommands(commands_, {launchAtLogin_, externalLinks_, settings_});
    registerWebCommands(commands_, httpRelay_);
    registerCoreCommands(commands_, controller_);
}

void NativeBridge::restoreProxyIfNeeded() {
    if (!systemProxy_.isSystemProxyDesired()) return;
    log_->append("native.proxy.restore.start");
    supervisor_.ensureMihomoRunning([this](bool running) {
        if (!running) {
            log_->append("native.proxy.restore.noController");
            return;
        }
        selection_.reapplyLastSelectedProxyIfNeeded([this] {
            healthCheck_.checkSelectedProxyConnectivity([this](bool available) {
                if (available) {
                    systemProxy_.requestSystemProxy(true, "startup.restore",
                                                    [this] { log_->append("native.proxy.restore.ok"); });
                } else {
                    systemProxy_.requestSystemProxy(false, "startup.unavailable",
                                                    [this] { log_->append("native.proxy.restore.unavailable"); });
                }
            });
        });
    });
}

}  // namespace lumox

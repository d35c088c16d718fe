#include "bridge/native_bridge.hpp"

#include "bridge/literals.hpp"
#include "lumox/build_settings.hpp"
#include "bridge/script_call.hpp"
#include "runtime/server_list.hpp"
#include "runtime/server_list_text.hpp"


namespace lumox {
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
      supervisor_(platform_, paths_, settings_, runtimeConfig_, controller_, log_, options_.ports, options_.timings),
      systemProxy_(platform_, *osBackends_.systemProxy, settings_, *log_, options_.ports.http, options_.ports.socks),
      selection_(controller_, supervisor_, systemProxy_, settings_, *log_),
      healthCheck_(controller_, selection_, *log_,
                   options_.healthProbeURL.empty() ? std::string(build_settings::healthProbeURL) : options_.healthProbeURL),
      coreWatch_(supervisor_, controller_, selection_, systemProxy_, *log_,
                 [this](const std::string& script) { mainQueue_.async([this, script] { evaluateInPage(script); }); }),
      tunMode_(settings_, runtimeConfig_, supervisor_, selection_, *log_),
      configCommands_({platform_, paths_, options_.ports, settings_, protectedStore_, runtimeConfig_, controller_, supervisor_,
                       selection_, systemProxy_, *log_, HttpSession::shared()}),
      connectFlow_(configCommands_, selection_, controller_, healthCheck_, systemProxy_, *log_),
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

bool NativeBridge::didReceiveScriptMessage(const std::string& handlerName, const Json& body) {
    if (handlerName == "nativeLog") {
        log_->appendWebLog(body);
        return false;
    }
    if (handlerName != "nativeBridge") return false;
    std::optional<ScriptCall> call = readScriptCall(body);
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
            mainQueue_.async([this, script = resolveScriptWithLiteral(callId, literal)] { evaluateInPage(script); });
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
    commands_.add("getConfig", [this](const Json&, Resolve resolve, Reject) { resolve(configCommands_.configPayload()); });
    commands_.add("updateConfig", [this](const Json& args, Resolve resolve, Reject reject) {
        configCommands_.updateConfig(args, std::move(resolve), std::move(reject));
    });
    commands_.add("writeConfig", [this](const Json& args, Resolve resolve, Reject reject) {
        configCommands_.writeConfig(args, std::move(resolve), std::move(reject));
    });
    commands_.add("putConfig", [this](const Json& args, Resolve resolve, Reject reject) {
        configCommands_.putConfig(args, std::move(resolve), std::move(reject));
    });
    commands_.add("startProxy", [this](const Json&, Resolve resolve, Reject reject) {
        connectFlow_.startProxy(std::move(resolve), std::move(reject));
    });
    for (const char* name : {"stopProxy", "closeProxy"})
        commands_.add(name, [this](const Json&, Resolve resolve, Reject) { connectFlow_.stopProxy(std::move(resolve)); });
    commands_.add("getSettings", [this](const Json&, Resolve resolve, Reject) { resolve(settings_.readSettings()); });
    commands_.add("normalizeConfig", [this](const Json&, Resolve resolve, Reject reject) {
        try {
            runtimeConfig_.normalizeTmpYaml(settings_.readTunSetting());
            resolve(true);
        } catch (const std::exception& error) {
            reject(BridgeError::failure(error.what()));
        }
    });
    commands_.add("getServers", [this](const Json&, Resolve resolve, ResolveLiteral resolveLiteral, Reject) {
        getServers(std::move(resolve), std::move(resolveLiteral));
    });
    commands_.add("setProxy", [this](const Json& args, Resolve resolve, Reject reject) {
        selection_.setProxy(args, std::move(resolve), std::move(reject));
    });
    commands_.add("httpRequest", [this](const Json& args, Resolve resolve, Reject reject) {
        httpRelay_.nativeHttpRequest(args, std::move(resolve), std::move(reject));
    });
    commands_.add("setAutoLaunch", [this](const Json& args, Resolve resolve, Reject reject) {
        launchAtLogin_.setAutoLaunch(boolArg(args.empty() ? nullptr : &args[0]), std::move(resolve), std::move(reject));
    });
    commands_.add("openExternal", [this](const Json& args, Resolve resolve, Reject reject) {
        externalLinks_.openExternal(args, std::move(resolve), std::move(reject));
    });
    commands_.add("setTun", [this](const Json& args, Resolve resolve, Reject reject) {
        tunMode_.setTun(boolArg(args.empty() ? nullptr : &args[0]), std::move(resolve), std::move(reject));
    });
}

// The core's map can hold tens of thousands of nodes: it is read, shaped and
// written on a queue of the bridge's own, neither on the session's thread
// (which would hold up every other reply) nor on the main queue, which only
// evaluates the finished answer.
void NativeBridge::getServers(Resolve resolve, ResolveLiteral resolveLiteral) {
    supervisor_.ensureMihomoRunning([this, resolve = std::move(resolve), resolveLiteral = std::move(resolveLiteral)](bool) {
        controller_.httpBody("GET", controller_.base() + "/proxies", [this, resolve, resolveLiteral](ControllerBody reply) {
            if (const auto* error = std::get_if<BridgeError>(&reply)) {
                log_->append("native.getServers.error: " + error->description);
                resolve(false);
                return;
            }
            serverListQueue_.async([this, resolve, resolveLiteral, body = std::move(std::get<HttpResponse>(reply).body)] {
                answerServers(body, resolve, resolveLiteral);
            });
        });
    });
}

void NativeBridge::answerServers(std::string_view body, const Resolve& resolve, const ResolveLiteral& resolveLiteral) {
    ServerListReply reply = shapeServerListReply(body);
    if (std::holds_alternative<UnreadableServerList>(reply)) {
        log_->append("native.getServers.error: " + std::string(unreadableReplyDescription));
        resolve(false);
        return;
    }
    if (std::holds_alternative<EmptyServerList>(reply)) {
        log_->append("native.getServers.empty");
        resolve(false);
        return;
    }
    ServerList& list = std::get<ServerList>(reply);
    if (list.aliasedKey) log_->append("native.getServers.alias: SELECT->" + *list.aliasedKey);
    log_->append("native.getServers.ok: " + list.summary);
    if (auto* text = std::get_if<std::string>(&list.answer)) {
        resolveLiteral(std::move(*text));
    } else {
        resolve(std::get<Json>(list.answer));
    }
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

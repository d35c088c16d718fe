#include "bridge/native_bridge.hpp"

#include "bridge/literals.hpp"
#include "lumox/build_settings.hpp"

namespace lumox {

NativeBridge::NativeBridge(Platform platform, Executor& mainQueue)
    : platform_(std::move(platform)),
      paths_(BridgePaths::from(platform_)),
      mainQueue_(mainQueue),
      log_(paths_.logURL),
      protectedStore_(std::string(build_settings::scramblerKeyText), platform_.userName),
      settings_(paths_.settingsURL, paths_.launchAgentURL, [this] { return rememberedSelection(); }),
      commands_(log_) {
    registerCommands();
    startUp();
}

NativeBridge::~NativeBridge() = default;

void NativeBridge::setWebView(std::weak_ptr<WebView> webView) { webView_ = std::move(webView); }

bool NativeBridge::didReceiveScriptMessage(const std::string& handlerName, const Json& body) {
    if (handlerName == "nativeLog") {
        log_.appendWebLog(body);
        return false;
    }
    if (handlerName != "nativeBridge") return false;
    if (!body.is_object()) return false;
    auto id = body.find("id");
    auto name = body.find("name");
    if (id == body.end() || !id->is_string() || name == body.end() || !name->is_string()) return false;
    auto args = body.find("args");
    const Json arguments = args != body.end() && args->is_array() ? *args : Json::array();

    const std::string callId = id->get<std::string>();
    // The answers always hop to the main queue, even from the main thread, so
    // the page sees them in the order the callbacks were called.
    commands_.handle(
        name->get<std::string>(), arguments,
        [this, callId](const Json& value) { mainQueue_.async([this, callId, value] { resolve(callId, value); }); },
        [this, callId](const BridgeError& error) {
            mainQueue_.async([this, callId, message = error.description] { reject(callId, message); });
        });
    return true;
}

void NativeBridge::resolve(const std::string& id, const Json& result) {
    const std::string script = resolveScript(id, result);
    if (auto webView = webView_.lock()) webView->evaluateJavaScript(script);
}

void NativeBridge::reject(const std::string& id, const std::string& message) {
    const std::string script = rejectScript(id, message);
    if (auto webView = webView_.lock()) webView->evaluateJavaScript(script);
}

RememberedSelection NativeBridge::rememberedSelection() const {
    std::lock_guard lock(selectionMutex_);
    return {lastSelectedProxyGroup_, lastSelectedProxyName_};
}

bool NativeBridge::isSystemProxyDesired() {
    bool desired = false;
    systemProxyStateQueue_.sync([&] { desired = systemProxyEnabledByApp_; });
    return desired;
}

long NativeBridge::systemProxyRevision() {
    long revision = 0;
    systemProxyStateQueue_.sync([&] { revision = systemProxyRevision_; });
    return revision;
}

void NativeBridge::registerCommands() {
    commands_.add("getSettings", [this](const Json&, Resolve resolve, Reject) { resolve(settings_.readSettings()); });
}

}  // namespace lumox

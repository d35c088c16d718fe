// The desktop shell's controls acting through the page's commands, and the
// page told of the outcome; what the shell reads of the bridge's state.
#include "bridge/literals.hpp"
#include "bridge/native_bridge.hpp"

namespace lumox {
namespace {

// A "lumox-…" event on the page's window with `detail` (a JSON object).
std::string pageEventScript(std::string_view type, const Json& detail) {
    return "window.dispatchEvent(new CustomEvent(" + jsStringLiteral(type) + ",{detail:" + jsonLiteral(detail) + "}))";
}

}  // namespace

void NativeBridge::setShellListener(ShellListener listener) { shellListener_ = std::move(listener); }

void NativeBridge::tellShell(ShellEvent event) {
    if (shellListener_) shellListener_(event);
}

std::string NativeBridge::pageLanguage() const {
    std::lock_guard lock(pageFactsMutex_);
    return pageLanguage_;
}

std::optional<PagePlan> NativeBridge::pagePlan() const {
    std::lock_guard lock(pageFactsMutex_);
    return pagePlan_;
}

void NativeBridge::runShellCommand(const std::string& name, const Json& args, std::function<void()> onDone,
                                   ShellDone done) {
    auto succeeded = [this, onDone = std::move(onDone), done](auto&&...) {
        mainQueue_.async([onDone, done] {
            onDone();
            done(std::nullopt);
        });
    };
    dispatch(name, args, succeeded, succeeded, [this, done](const BridgeError& error) {
        mainQueue_.async([done, message = error.description] { done(message); });
    });
}

void NativeBridge::connectFromShell(bool connect, ShellDone done) {
    log_->append(std::string("native.tray.connect: ") + (connect ? "start" : "stop"));
    // The page's own connect button, and the page script's, hear it as
    // "lumox-proxy-state", the way they hear the core watch.
    runShellCommand(connect ? "startProxy" : "closeProxy", Json::array(), [this, connect] {
        evaluateInPage(pageEventScript("lumox-proxy-state", {{"proxyEnabled", connect}, {"reason", "tray"}}));
    }, std::move(done));
}

void NativeBridge::setModeFromShell(const std::string& mode, ShellDone done) {
    log_->append("native.tray.mode: " + mode);
    runShellCommand("updateConfig", Json::array({Json{{"mode", mode}}}), [this, mode] {
        evaluateInPage(pageEventScript("lumox-mode", {{"mode", mode}}));
    }, std::move(done));
}

void NativeBridge::selectNodeFromShell(const std::string& group, const std::string& name, ShellDone done) {
    log_->append("native.tray.node: " + name);
    runShellCommand("setProxy", Json::array({group, name}), [this, group, name] {
        evaluateInPage(pageEventScript("lumox-node", {{"group", group}, {"name", name}}));
    }, std::move(done));
}

void NativeBridge::readMainGroup(std::function<void(std::optional<MainGroup>)> done) {
    controller_.proxies().listBody([this, done = std::move(done)](ControllerBody reply) {
        if (std::holds_alternative<BridgeError>(reply)) {
            mainQueue_.async([done] { done(std::nullopt); });
            return;
        }
        // The map may hold tens of thousands of nodes: read on the server-list queue.
        serverListQueue_.async([this, done, body = std::move(std::get<HttpResponse>(reply).body)] {
            mainQueue_.async([done, group = mainGroupOf(body)] { done(group); });
        });
    });
}

}  // namespace lumox

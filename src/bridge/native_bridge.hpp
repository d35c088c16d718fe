#pragma once

#include "bridge/bridge_paths.hpp"
#include "bridge/command_table.hpp"
#include "bridge/diagnostic_log.hpp"
#include "bridge/web_view.hpp"
#include "config/protected_store.hpp"
#include "config/settings_store.hpp"
#include "platform/platform_profile.hpp"
#include "platform/queue.hpp"
#include "platform/serial_queue.hpp"

#include <memory>
#include <mutex>
#include <string>

namespace lumox {

inline constexpr int httpProxyPort = 33210;
inline constexpr int socksProxyPort = 33211;
inline constexpr int controllerPort = 33212;
inline constexpr const char* controllerBase = "http://127.0.0.1:33212";
inline constexpr const char* selectorGroup = "SELECT";

// The one native object behind the page: it receives the page's calls,
// dispatches them by name and holds the native run state. It composes the
// focused parts (log, protected files, settings, …) and owns the queues.
class NativeBridge {
public:
    // Gives every field its initial value and runs the native start-up.
    NativeBridge(Platform platform, Executor& mainQueue);
    ~NativeBridge();
    NativeBridge(const NativeBridge&) = delete;
    NativeBridge& operator=(const NativeBridge&) = delete;

    void setWebView(std::weak_ptr<WebView> webView);

    // A script message from the page. Returns whether it was a call that
    // went to the command table (and so will be answered exactly once).
    bool didReceiveScriptMessage(const std::string& handlerName, const Json& body);

    // The native clean-up when the application ends; runs once.
    void shutdown();

    const BridgePaths& paths() const { return paths_; }
    const Platform& platform() const { return platform_; }
    DiagnosticLog& log() { return log_; }
    SettingsStore& settings() { return settings_; }
    const ProtectedStore& protectedStore() const { return protectedStore_; }

    RememberedSelection rememberedSelection() const;
    bool isSystemProxyDesired();
    long systemProxyRevision();

private:
    void startUp();
    void registerCommands();
    void resolve(const std::string& id, const Json& result);
    void reject(const std::string& id, const std::string& message);

    Platform platform_;
    BridgePaths paths_;
    Executor& mainQueue_;
    std::weak_ptr<WebView> webView_;
    DiagnosticLog log_;
    ProtectedStore protectedStore_;
    SettingsStore settings_;
    CommandTable commands_;

    SerialQueue restartQueue_{"lumox.native.mihomo.restart"};
    SerialQueue systemProxyQueue_{"lumox.native.systemProxy.apply"};
    SerialQueue systemProxyStateQueue_{"lumox.native.systemProxy.state"};

    mutable std::mutex selectionMutex_;
    std::string lastSelectedProxyGroup_ = selectorGroup;
    std::string lastSelectedProxyName_;

    // Guarded by systemProxyStateQueue_.
    bool systemProxyEnabledByApp_ = false;
    long systemProxyRevision_ = 0;

    bool shutDown_ = false;
};

}  // namespace lumox

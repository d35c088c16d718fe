#pragma once

#include "bridge/command_table.hpp"
#include "bridge/legacy_migration.hpp"
#include "bridge/shell_events.hpp"
#include "bridge/web_view.hpp"
#include "config/protected_store.hpp"
#include "config/runtime_config_builder.hpp"
#include "config/settings_store.hpp"
#include "os/os_backends.hpp"
#include "platform/system/platform_profile.hpp"
#include "platform/tasks/queue.hpp"
#include "platform/tasks/serial_queue.hpp"
#include "platform/vocabulary/data_paths.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "platform/vocabulary/ports.hpp"
#include "runtime/connect_flow.hpp"
#include "runtime/controller/controller_client.hpp"
#include "runtime/core_configuration.hpp"
#include "runtime/core_supervisor.hpp"
#include "runtime/core_watch.hpp"
#include "runtime/health_check.hpp"
#include "runtime/latency_test.hpp"
#include "runtime/main_group.hpp"
#include "runtime/proxy_selection.hpp"
#include "runtime/system_proxy.hpp"
#include "runtime/traffic_meter.hpp"
#include "runtime/traffic_stream.hpp"
#include "runtime/tun_mode.hpp"
#include "web/external_links.hpp"
#include "web/http_relay.hpp"
#include "web/launch_at_login.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lumox {

// What a bridge may be given besides its platform. The product uses the
// defaults; tests move the ports and shorten the waits.
struct BridgeOptions {
    RuntimePorts ports;
    SupervisorTimings timings;
    std::string healthProbeURL;  // empty: the build setting
    // What launch at login starts on linux; empty: the running program.
    std::filesystem::path launchProgram;
    // The core the user chose (--core, LUMOX_CORE); none: the core is looked up.
    std::optional<std::filesystem::path> requestedCore;
    // The folders searched for a "mihomo" core; none: the PATH variable.
    std::optional<std::string> coreSearchPath;
};

// The one native object behind the page: it receives the page's calls,
// dispatches them by name and holds the native run state. It composes the
// focused parts (log, protected files, settings, core supervisor, …).
class NativeBridge {
public:
    // Gives every field its initial value and runs the native start-up.
    NativeBridge(Platform platform, SequencedExecutor& mainQueue, BridgeOptions options = {});
    ~NativeBridge();
    NativeBridge(const NativeBridge&) = delete;
    NativeBridge& operator=(const NativeBridge&) = delete;

    void setWebView(std::weak_ptr<WebView> webView);

    // A script message from the page: its channel and its body as JSON text
    // (decoded here, by decodePageMessage). Returns whether it was a call that
    // went to the command table (and so will be answered exactly once).
    bool didReceiveScriptMessage(std::string_view handlerName, std::string_view bodyText);

    // The shell's listener of what changed (ShellEvent), called on the main queue.
    void setShellListener(ShellListener listener);
    // What the page last reported of itself (setLanguage, reportPlan).
    std::string pageLanguage() const;
    std::optional<PagePlan> pagePlan() const;

    // The shell's own controls (the tray menu) act as the page's do: through
    // the same commands, after which the page hears what changed so that its
    // screens agree. `done` runs on the main queue with the command's error
    // message, or none.
    using ShellDone = std::function<void(std::optional<std::string> error)>;
    void connectFromShell(bool connect, ShellDone done);
    void setModeFromShell(const std::string& mode, ShellDone done);
    void selectNodeFromShell(const std::string& group, const std::string& name, ShellDone done);
    // The front-end's node list as the running core gives it; none when the
    // core does not answer. Read off the main queue, answered on it.
    void readMainGroup(std::function<void(std::optional<MainGroup>)> done);
    // The shell's window was shown or hidden (closing it only hides it).
    void setWindowVisible(bool visible);

    // Brings back the previous run's system proxy when the node still works.
    void restoreProxyIfNeeded();

    // The native clean-up when the application ends; runs once.
    void shutdown();

    const DataPaths& paths() const { return paths_; }
    const Platform& platform() const { return platform_; }
    const RuntimePorts& ports() const { return options_.ports; }
    DiagnosticLog& log() { return *log_; }
    SettingsStore& settings() { return settings_; }
    const ProtectedStore& protectedStore() const { return protectedStore_; }
    RuntimeConfigBuilder& runtimeConfig() { return runtimeConfig_; }
    ControllerClient& controller() { return controller_; }
    const ControllerSecret& controllerSecret() const { return controllerSecret_; }
    CoreSupervisor& supervisor() { return supervisor_; }
    // The one opener of outside addresses, for the page's commands and the
    // shell's navigations alike.
    ExternalLinks& externalLinks() { return externalLinks_; }
    SystemProxy& systemProxy() { return systemProxy_; }
    ProxySelection& selection() { return selection_; }
    HealthCheck& healthCheck() { return healthCheck_; }
    CoreConfiguration& configuration() { return configuration_; }
    TrafficMeter& trafficMeter() { return trafficMeter_; }

    RememberedSelection rememberedSelection() const { return selection_.remembered(); }
    bool isSystemProxyDesired() { return systemProxy_.isSystemProxyDesired(); }
    long systemProxyRevision() { return systemProxy_.systemProxyRevision(); }

private:
    void startUp();
    void registerCommands();
    void evaluateInPage(const std::string& script);
    // Hands a call to the command table; the shell hears what it may have
    // changed once it is settled.
    void dispatch(const std::string& name, const Json& args, Resolve resolve, ResolveLiteral resolveLiteral,
                  Reject reject);
    void tellShell(ShellEvent event);
    void runShellCommand(const std::string& name, const Json& args, std::function<void()> onDone, ShellDone done);
    void resolve(const std::string& id, const Json& result);
    void reject(const std::string& id, const std::string& message);

    Platform platform_;
    DataPaths paths_;
    BridgeOptions options_;
    // Sequenced: answers reach the page in the order they were given.
    SequencedExecutor& mainQueue_;
    std::weak_ptr<WebView> webView_;
    std::shared_ptr<DiagnosticLog> log_;
    OsBackends osBackends_;
    ProtectedStore protectedStore_;
    SettingsStore settings_;
    ControllerSecret controllerSecret_;
    RuntimeConfigBuilder runtimeConfig_;
    ControllerClient controller_;
    CoreSupervisor supervisor_;
    SystemProxy systemProxy_;
    ProxySelection selection_;
    HealthCheck healthCheck_;
    LatencyTest latencyTest_;
    CoreWatch coreWatch_;
    TunMode tunMode_;
    CoreConfiguration configuration_;
    ConnectFlow connectFlow_;
    LegacyMigration migration_;
    HttpRelay httpRelay_;
    LaunchAtLogin launchAtLogin_;
    ExternalLinks externalLinks_;
    TrafficStream trafficStream_;
    TrafficMeter trafficMeter_;
    CommandTable commands_;

    bool shutDown_ = false;
    ShellListener shellListener_;  // main queue only
    mutable std::mutex pageFactsMutex_;
    std::string pageLanguage_;
    std::optional<PagePlan> pagePlan_;
    // Last, so it is gone first: the shaping it runs uses the parts above,
    // and its destructor lets queued work finish.
    SerialQueue serverListQueue_{"lumox.native.servers"};
};

}  // namespace lumox

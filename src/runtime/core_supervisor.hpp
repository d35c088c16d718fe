#pragma once

#include "bridge/bridge_paths.hpp"
#include "bridge/diagnostic_log.hpp"
#include "config/runtime_config_builder.hpp"
#include "config/settings_store.hpp"
#include "platform/platform_profile.hpp"
#include "platform/process.hpp"
#include "platform/serial_queue.hpp"
#include "runtime/controller_client.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumox {

// How long the supervisor waits for the controller; tests shorten them.
struct SupervisorTimings {
    int launchWaitMs = 30000;
    int reloadWaitMs = 15000;
    std::chrono::milliseconds killPause{250};
};

// Keeps one proxy core running: starts it on demand, restarts it when the
// TUN setting or the configuration requires, and folds restart requests that
// arrive while a restart runs into that one restart.
class CoreSupervisor {
public:
    using Completion = std::function<void(bool)>;

    CoreSupervisor(const Platform& platform, const BridgePaths& paths, SettingsStore& settings,
                   RuntimeConfigBuilder& runtimeConfig, ControllerClient& controller, std::shared_ptr<DiagnosticLog> log,
                   RuntimePorts ports, SupervisorTimings timings);

    void ensureMihomoRunning(Completion completion);
    void restartMihomoSerialized(const std::string& reason, Completion completion);
    void reloadOrRestartMihomo(Completion completion);
    void killStaleMihomo();
    void ensureGeoDataFiles();
    bool tunAdminAuthorizationFailed() const;
    void rollbackTunAfterAdminFailure();

    // Shutdown: asks the last launched core to terminate, kills stale cores
    // and forgets the handle.
    void stopForShutdown();

    bool tunRuntimeEnsured() const { return tunRuntimeEnsured_; }
    void setTunRuntimeEnsured(bool ensured) { tunRuntimeEnsured_ = ensured; }
    std::shared_ptr<LaunchedProcess> mihomoProcess() const;

    std::vector<std::string> staleCorePatterns() const;
    std::filesystem::path launcherPath() const { return paths_.libsURL / "clash"; }

private:
    void restartMihomo();
    void finishRestart(bool ok);

    const Platform& platform_;
    const BridgePaths& paths_;
    SettingsStore& settings_;
    RuntimeConfigBuilder& runtimeConfig_;
    ControllerClient& controller_;
    std::shared_ptr<DiagnosticLog> log_;
    RuntimePorts ports_;
    SupervisorTimings timings_;

    SerialQueue restartQueue_{"lumox.native.mihomo.restart"};
    bool mihomoRestartInProgress_ = false;          // restartQueue_ only
    std::vector<Completion> mihomoRestartCompletions_;  // restartQueue_ only

    mutable std::mutex processMutex_;
    std::shared_ptr<LaunchedProcess> mihomoProcess_;
    std::atomic<bool> tunRuntimeEnsured_{false};
};

}  // namespace lumox

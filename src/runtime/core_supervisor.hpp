#pragma once

#include "config/runtime_config_builder.hpp"
#include "config/settings_store.hpp"
#include "platform/system/platform_profile.hpp"
#include "platform/system/process.hpp"
#include "platform/tasks/lifeline.hpp"
#include "platform/tasks/serial_queue.hpp"
#include "platform/vocabulary/completion.hpp"
#include "platform/vocabulary/data_paths.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/controller/controller_client.hpp"
#include "runtime/core_listen_ports.hpp"
#include "runtime/core_locator.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumox {

// How long the supervisor waits for the controller; tests shorten them.
struct SupervisorTimings {
    int launchWaitMs = 30000;
    int reloadWaitMs = 15000;
    std::chrono::milliseconds killPause{250};
};

// A core that ended although nobody stopped it, after its controller had
// answered.
struct CoreDeath {
    pid_t pid = -1;
    int status = 0;
};

// Keeps one proxy core running: starts it on demand, restarts it when the
// TUN setting or the configuration requires, and folds restart requests that
// arrive while a restart runs into that one restart. The launch work (stale
// core kills, the kill pause, writing the runtime file, spawning) runs on the
// supervisor's own launch queue, never on the caller's thread.
class CoreSupervisor {
public:
    using Completion = std::function<void(bool)>;
    // Nothing when the core runs what it was given; otherwise why not: the
    // core's refusal, its last words, the controller port held by another
    // program, or the wait that ran out.
    using ReadyCompletion = lumox::Completion;
    using DeathHandler = std::function<void(const CoreDeath&)>;

    CoreSupervisor(const Platform& platform, const DataPaths& paths, SettingsStore& settings,
                   RuntimeConfigBuilder& runtimeConfig, ControllerClient& controller, std::shared_ptr<DiagnosticLog> log,
                   RuntimePorts ports, SupervisorTimings timings, CoreSearch coreSearch);
    ~CoreSupervisor();
    CoreSupervisor(const CoreSupervisor&) = delete;
    CoreSupervisor& operator=(const CoreSupervisor&) = delete;

    void ensureMihomoRunning(Completion completion);
    void restartMihomoSerialized(const std::string& reason, Completion completion);
    // A running core re-reads the runtime file; a refusal leaves it on the
    // configuration it runs and is answered with the core's message.
    void reloadOrRestartMihomo(ReadyCompletion completion);
    void killStaleMihomo();
    void ensureGeoDataFiles();
    bool tunAdminAuthorizationFailed() const;
    void rollbackTunAfterAdminFailure();

    // Shutdown: no launch starts any more; a launch under way is waited for
    // and a controller wait under way ends (its callers receive false); then
    // the last launched core is asked to terminate, stale cores are killed,
    // and the call returns once the launched core has ended.
    void stopForShutdown();
    bool isStopping() const { return stopping_; }

    // Called on the launch queue when a core whose controller had answered
    // ends without a stop we asked for (restart, shutdown). One handler;
    // setting an empty one waits for a call under way.
    void setDeathHandler(DeathHandler handler);

    bool tunRuntimeEnsured() const { return tunRuntimeEnsured_; }
    void setTunRuntimeEnsured(bool ensured) { tunRuntimeEnsured_ = ensured; }
    std::shared_ptr<LaunchedProcess> mihomoProcess() const;

    std::vector<std::string> staleCorePatterns() const;
    // The core a launch would start now, or why there is none.
    CoreLookup locateCore() const { return lumox::locateCore(coreSearch_); }

private:
    struct LaunchWait;
    struct CoreLaunch;

    void restartSerialized(const std::string& reason, ReadyCompletion completion);
    void reloadRunningCore(ReadyCompletion completion);
    void runRestart();
    std::optional<BridgeError> restartMihomo(const std::shared_ptr<LaunchWait>& wait);
    void pollLaunch(const std::shared_ptr<LaunchWait>& wait);
    void launchAnswered(const std::shared_ptr<LaunchWait>& wait, ControllerProbe probe);
    void listenPortsAnswered(const std::shared_ptr<LaunchWait>& wait, std::optional<CoreListenPorts> ports);
    void pollAgainOrGiveUp(const std::shared_ptr<LaunchWait>& wait);
    void coreExited(const std::shared_ptr<CoreLaunch>& launch, int status, const std::string& reason);
    void endLaunchWait(const std::shared_ptr<LaunchWait>& wait, std::optional<BridgeError> failure);
    void stopUnreadyCore(const std::shared_ptr<LaunchWait>& wait);
    void finishRestart(const std::optional<BridgeError>& failure);
    ReadyCompletion checkingTunCameUp(ReadyCompletion completion);
    ReadyCompletion checkingTunCameUp(Completion completion);
    void awaitEnd(const LaunchedProcess& process);
    std::shared_ptr<CoreLaunch> currentLaunch() const;

    const Platform& platform_;
    const DataPaths& paths_;
    SettingsStore& settings_;
    RuntimeConfigBuilder& runtimeConfig_;
    ControllerClient& controller_;
    std::shared_ptr<DiagnosticLog> log_;
    RuntimePorts ports_;
    SupervisorTimings timings_;
    CoreSearch coreSearch_;

    SerialQueue restartQueue_{"lumox.native.mihomo.restart"};
    bool mihomoRestartInProgress_ = false;          // restartQueue_ only
    // Reloads whose core may still be reading the plain runtime file: a
    // launch ending meanwhile leaves the file to the last of them.
    std::atomic<int> reloadsReadingRuntimeFile_{0};
    std::vector<ReadyCompletion> mihomoRestartCompletions_;  // restartQueue_ only

    mutable std::mutex processMutex_;
    std::shared_ptr<CoreLaunch> launch_;       // the last launched core
    std::shared_ptr<LaunchWait> launchWait_;   // the controller wait of the restart under way
    std::atomic<bool> tunRuntimeEnsured_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> destroying_{false};

    std::mutex deathHandlerMutex_;
    DeathHandler deathHandler_;

    std::shared_ptr<Lifeline<CoreSupervisor>> lifeline_ = Lifeline<CoreSupervisor>::to(*this);
    // Last, so that it is stopped first: its remaining tasks use the fields above.
    SerialQueue launchQueue_{"lumox.native.mihomo.launch"};
};

}  // namespace lumox

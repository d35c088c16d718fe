#include "runtime/core_supervisor.hpp"

#include "platform/console_log.hpp"
#include "platform/files.hpp"
#include "platform/global_queue.hpp"
#include "platform/redaction.hpp"
#include "platform/utf8.hpp"
#include "runtime/geodata_files.hpp"
#include "runtime/core_tun_state.hpp"
#include "runtime/stale_core_patterns.hpp"

#include <algorithm>
#include <array>
#include <thread>
#include <unistd.h>

namespace lumox {
namespace {

constexpr std::size_t exitReportCharacters = 1000;
// How long shutdown waits for the launched core after each signal.
constexpr auto shutdownGrace = std::chrono::milliseconds(2000);
// Enough bytes for 1000 characters of any script.
constexpr std::size_t exitReportBytes = exitReportCharacters * 16;

}  // namespace

CoreSupervisor::CoreSupervisor(const Platform& platform, const DataPaths& paths, SettingsStore& settings,
                               RuntimeConfigBuilder& runtimeConfig, ControllerClient& controller,
                               std::shared_ptr<DiagnosticLog> log, RuntimePorts ports, SupervisorTimings timings,
                               CoreSearch coreSearch)
    : platform_(platform),
      paths_(paths),
      settings_(settings),
      runtimeConfig_(runtimeConfig),
      controller_(controller),
      log_(std::move(log)),
      ports_(ports),
      timings_(timings),
      coreSearch_(std::move(coreSearch)) {}

std::vector<std::string> CoreSupervisor::staleCorePatterns() const {
    return lumox::staleCorePatterns(paths_.appSupportPath, paths_.legacyAppSupportPath);
}

// Only our own processes (-u, the effective user id, as pkill matches it):
// run as root, an unrestricted pattern would reach every user's cores.
void CoreSupervisor::killStaleMihomo() {
    const auto pkill = platform_.tool("pkill");
    const auto patterns = staleCorePatterns();
    const std::string user = std::to_string(::geteuid());
    for (const auto& pattern : patterns) runProcess(pkill, {"-u", user, "-f", "--", pattern});
    std::this_thread::sleep_for(timings_.killPause);
    for (const auto& pattern : patterns) runProcess(pkill, {"-9", "-u", user, "-f", "--", pattern});
}

void CoreSupervisor::ensureGeoDataFiles() { provideGeoDataFiles(paths_.libsPath, paths_.appSupportPath, *log_); }

// Only darwin's launcher leaves markers; on linux the core itself says
// whether TUN came up (TunMode), and stray markers mean nothing.
bool CoreSupervisor::tunAdminAuthorizationFailed() const {
    return platform_.kind == PlatformKind::Darwin && fileExists(paths_.appSupportPath / ".lumox-tun-cancel") && !fileExists(paths_.appSupportPath / ".lumox-tun-admin.ok");
}

void CoreSupervisor::rollbackTunAfterAdminFailure() {
    try {
        settings_.update([](Json& settings) { settings["tun"] = false; });
    } catch (const std::exception& error) {
        log_->append(std::string("native.tun.admin.rollback.error: ") + error.what());
        return;
    }
    try {
        runtimeConfig_.normalizeTmpYaml(false);
    } catch (const std::exception& error) {
        log_->append(std::string("native.tun.admin.rollback.error: ") + error.what());
    }
}

struct CoreSupervisor::LaunchWait {
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds nextPause{50};  // touched by one probe at a time
    std::atomic<bool> settled{false};
    // True for the one caller that ends the wait.
    bool settle() { return !settled.exchange(true); }
};

struct CoreSupervisor::CoreLaunch {
    std::shared_ptr<LaunchedProcess> process;
    std::weak_ptr<LaunchWait> wait;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> established{false};  // its controller answered
};

CoreSupervisor::~CoreSupervisor() {
    destroying_ = true;  // restarts still queued end without calling back
    stopping_ = true;
    lifeline_->cut();
}

std::shared_ptr<CoreSupervisor::CoreLaunch> CoreSupervisor::currentLaunch() const {
    std::lock_guard lock(processMutex_);
    return launch_;
}

std::shared_ptr<LaunchedProcess> CoreSupervisor::mihomoProcess() const {
    const auto launch = currentLaunch();
    return launch ? launch->process : nullptr;
}

void CoreSupervisor::setDeathHandler(DeathHandler handler) {
    std::lock_guard lock(deathHandlerMutex_);
    deathHandler_ = std::move(handler);
}

// Whether the controller wait should run: not when there is no core at all.
bool CoreSupervisor::restartMihomo(const std::shared_ptr<LaunchWait>& wait) {
    // The core being replaced ends through the kill below: not a death.
    if (auto previous = currentLaunch()) previous->stopRequested = true;
    killStaleMihomo();
    const CoreLookup core = locateCore();
    if (const auto* missing = std::get_if<MissingCore>(&core)) {
        log_->append("native.mihomo.missingCore: " + missing->reason);
        return false;
    }
    const auto& program = std::get<CoreProgram>(core).path;
    log_->append("native.mihomo.core: " + program.string());
    ensureGeoDataFiles();
    if (!runtimeConfig_.prepareRuntimeConfigFile()) {
        log_->append("native.mihomo.missingConfig");
        return true;
    }
    auto launch = std::make_shared<CoreLaunch>();
    launch->wait = wait;
    std::weak_ptr<DiagnosticLog> weakLog = log_;
    try {
        launch->process = LaunchedProcess::launch(
            program, {"-d", paths_.appSupportPath.string(), "-f", paths_.configYamlPath.string()}, exitReportBytes,
            [weakLog, life = lifeline_, launch](int status, const std::string& standardError) {
                if (auto log = weakLog.lock()) {
                    const std::string text = isValidUtf8(standardError) ? standardError : repairUtf8(standardError);
                    log->append("native.mihomo.exit: status=" + std::to_string(status) + " " +
                                firstCharacters(text, exitReportCharacters));
                }
                life->run([&](CoreSupervisor& supervisor) {
                    supervisor.launchQueue_.async([&supervisor, launch, status] { supervisor.coreExited(launch, status); });
                });
            });
        const pid_t pid = launch->process->pid();
        {
            std::lock_guard lock(processMutex_);
            launch_ = launch;
        }
        log_->append("native.mihomo.started: " + std::to_string(pid));
    } catch (const std::system_error& error) {
        consoleLog(std::string("failed to start mihomo: ") + error.what());
        log_->append(std::string("native.mihomo.start.error: ") + error.what());
    }
    return true;
}

void CoreSupervisor::restartMihomoSerialized(const std::string& reason, Completion completion) {
    bool starts = false;
    restartQueue_.sync([&] {
        if (!mihomoRestartInProgress_) {
            mihomoRestartInProgress_ = true;
            mihomoRestartCompletions_ = {std::move(completion)};
            starts = true;
        } else {
            mihomoRestartCompletions_.push_back(std::move(completion));
        }
    });
    if (!starts) {
        log_->append("native.mihomo.restart.join: " + reason);
        return;
    }
    log_->append("native.mihomo." + reason);
    launchQueue_.async([this] { runRestart(); });
}

// On the launch queue.
void CoreSupervisor::runRestart() {
    if (stopping_) {
        if (destroying_) return;
        log_->append("native.mihomo.restart.cancelled: shutdown");
        finishRestart(false);
        return;
    }
    auto wait = std::make_shared<LaunchWait>();
    {
        std::lock_guard lock(processMutex_);
        launchWait_ = wait;
    }
    if (!restartMihomo(wait)) {
        if (wait->settle()) endLaunchWait(false);
        return;
    }
    wait->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timings_.launchWaitMs);
    pollLaunch(wait);
}

// Probes at once and then every probe pause until the controller answers,
// the deadline passes or something else ended the wait (the core exited,
// shutdown).
void CoreSupervisor::pollLaunch(const std::shared_ptr<LaunchWait>& wait) {
    if (wait->settled) return;
    controller_.isControllerReady([life = lifeline_, wait](bool ready) {
        life->run([&](CoreSupervisor& supervisor) { supervisor.launchAnswered(wait, ready); });
    });
}

void CoreSupervisor::launchAnswered(const std::shared_ptr<LaunchWait>& wait, bool ready) {
    if (wait->settled) return;
    if (ready) {
        // Marked before the wait ends, so that an exit from here on counts as a death.
        const auto launch = currentLaunch();
        if (launch && launch->wait.lock() == wait) launch->established = true;
        if (!wait->settle()) return;
        controller_.ensureProxyPorts(ports_.http, ports_.socks, [life = lifeline_] {
            life->run([](CoreSupervisor& supervisor) {
                supervisor.launchQueue_.async([&supervisor] { supervisor.endLaunchWait(true); });
            });
        });
        return;
    }
    if (std::chrono::steady_clock::now() >= wait->deadline) {
        if (wait->settle()) launchQueue_.async([this] { endLaunchWait(false); });
        return;
    }
    // A core that has just been spawned usually answers within a few tens of
    // milliseconds: the pauses start short and grow to the usual probe pause.
    const auto pause = std::min(wait->nextPause, ControllerClient::probePause);
    wait->nextPause = pause * 2;
    asyncAfter(pause, globalQueue(), [life = lifeline_, wait] {
        life->run([&](CoreSupervisor& supervisor) { supervisor.pollLaunch(wait); });
    });
}

// On the launch queue, once per restart.
void CoreSupervisor::endLaunchWait(bool ok) {
    {
        std::lock_guard lock(processMutex_);
        launchWait_.reset();
    }
    runtimeConfig_.removeRuntimePlaintextConfigs();
    if (!destroying_) finishRestart(ok);
}

// On the launch queue.
void CoreSupervisor::coreExited(const std::shared_ptr<CoreLaunch>& launch, int status) {
    // A core that fails before its controller answers ends the wait at once.
    // A launcher that exits with 0 may have handed over to the core: the
    // wait goes on.
    if (status != 0 && !launch->established) {
        if (auto wait = launch->wait.lock(); wait && wait->settle()) {
            log_->append("native.mihomo.start.exit: status=" + std::to_string(status));
            endLaunchWait(false);
            return;
        }
    }
    if (stopping_ || launch->stopRequested || !launch->established || launch != currentLaunch()) return;
    std::lock_guard lock(deathHandlerMutex_);
    if (deathHandler_) deathHandler_(CoreDeath{launch->process->pid(), status});
}

void CoreSupervisor::finishRestart(bool ok) {
    std::vector<Completion> completions;
    restartQueue_.sync([&] {
        completions.swap(mihomoRestartCompletions_);
        mihomoRestartInProgress_ = false;
    });
    for (auto& completion : completions) completion(ok);
}

void CoreSupervisor::ensureMihomoRunning(Completion completion) {
    if (settings_.readTunSetting() && tunAdminAuthorizationFailed()) {
        log_->append("native.tun.admin.rollback.startup");
        rollbackTunAfterAdminFailure();
        tunRuntimeEnsured_ = false;
    }
    controller_.isControllerReady([life = lifeline_, completion = std::move(completion)](bool ready) mutable {
        life->run([&](CoreSupervisor& self) {
            if (!ready) {
                if (self.runtimeConfig_.hasRunnableConfig()) {
                    self.restartMihomoSerialized("start", self.checkingTunCameUp(std::move(completion)));
                } else {
                    completion(false);
                }
                return;
            }
            if (self.settings_.readTunSetting() && !self.tunRuntimeEnsured_.exchange(true)) {
                self.restartMihomoSerialized("ensureTunRestart", self.checkingTunCameUp(std::move(completion)));
                return;
            }
            completion(true);
        });
    });
}

// linux: after a restart with TUN in the configuration, a core that could
// not open its interface (it lacks CAP_NET_ADMIN, say its binary was
// replaced since it was given it) runs on without TUN while the setting says
// on. The setting goes back to off and the core runs again without TUN;
// asking for the right is left to the user's own switch (TunMode).
CoreSupervisor::Completion CoreSupervisor::checkingTunCameUp(Completion completion) {
    if (platform_.kind != PlatformKind::Linux || !settings_.readTunSetting()) return completion;
    return [life = lifeline_, completion = std::move(completion)](bool ok) {
        if (!ok) {
            completion(false);
            return;
        }
        life->run([&](CoreSupervisor& self) {
            readCoreTunEnabled(self.controller_, *self.log_, [life, completion](std::optional<bool> running) {
                if (running != false) {
                    completion(true);
                    return;
                }
                life->run([&](CoreSupervisor& again) {
                    again.log_->append("native.tun.rollback.notRunning");
                    again.rollbackTunAfterAdminFailure();
                    again.tunRuntimeEnsured_ = false;
                    again.restartMihomoSerialized("tunCancelFallback", completion);
                });
            });
        });
    };
}

void CoreSupervisor::reloadOrRestartMihomo(Completion completion) {
    if (settings_.readTunSetting()) {
        restartMihomoSerialized("restartForTun", checkingTunCameUp(std::move(completion)));
        return;
    }
    controller_.isControllerReady([life = lifeline_, completion = std::move(completion)](bool ready) mutable {
        life->run([&](CoreSupervisor& self) {
            if (!ready) {
                self.restartMihomoSerialized("restart", std::move(completion));
                return;
            }
            self.controller_.httpJSON(
                "PUT", self.controller_.base() + "/configs?force=true", Json::object(),
                [life, completion = std::move(completion)](const ControllerResult&) mutable {
                    life->run([&](CoreSupervisor& again) {
                        again.controller_.ensureProxyPorts(
                            again.ports_.http, again.ports_.socks, [life, completion = std::move(completion)]() mutable {
                                life->run([&](CoreSupervisor& last) {
                                    last.runtimeConfig_.removeRuntimePlaintextConfigs();
                                    last.controller_.waitForController(last.timings_.reloadWaitMs, std::move(completion));
                                });
                            });
                    });
                });
        });
    });
}

void CoreSupervisor::stopForShutdown() {
    stopping_ = true;
    // The launch queue runs one task at a time: once this one runs, a launch
    // under way has finished, and later ones see stopping_.
    launchQueue_.sync([this] {
        std::shared_ptr<LaunchWait> wait;
        {
            std::lock_guard lock(processMutex_);
            wait = launchWait_;
        }
        if (wait && wait->settle()) endLaunchWait(false);
    });
    const auto launch = currentLaunch();
    if (launch) {
        launch->stopRequested = true;
        if (launch->process->isRunning()) launch->process->terminate();
    }
    killStaleMihomo();
    if (launch) awaitEnd(*launch->process);
    std::lock_guard lock(processMutex_);
    launch_.reset();
}

// A core that has not exec'd its launcher yet escapes the stale-core kill's
// patterns; shutdown returns only once the process it launched is gone.
void CoreSupervisor::awaitEnd(const LaunchedProcess& process) {
    const auto ended = [&](std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (process.isRunning()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    if (ended(shutdownGrace)) return;
    log_->append("native.mihomo.shutdown.forceKill: " + std::to_string(process.pid()));
    process.forceKill();
    ended(shutdownGrace);
}

}  // namespace lumox

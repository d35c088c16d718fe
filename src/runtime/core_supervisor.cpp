#include "runtime/core_supervisor.hpp"

#include "bridge/redaction.hpp"
#include "platform/console_log.hpp"
#include "platform/files.hpp"
#include "platform/utf8.hpp"

#include <array>
#include <thread>

namespace lumox {
namespace {

constexpr std::size_t exitReportCharacters = 1000;
// Enough bytes for 1000 characters of any script.
constexpr std::size_t exitReportBytes = exitReportCharacters * 16;

constexpr std::array<const char*, 3> geoDataFiles = {"Country.mmdb", "geoip.metadb", "GeoSite.dat"};

std::uintmax_t sizeOrZero(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

// "Application Support/lumox" on darwin, "share/lumox" for ~/.local/share.
std::string lastTwoComponents(const std::filesystem::path& folder) {
    return (folder.parent_path().filename() / folder.filename()).string();
}

}  // namespace

CoreSupervisor::CoreSupervisor(const Platform& platform, const BridgePaths& paths, SettingsStore& settings,
                               RuntimeConfigBuilder& runtimeConfig, ControllerClient& controller,
                               std::shared_ptr<DiagnosticLog> log, RuntimePorts ports, SupervisorTimings timings)
    : platform_(platform),
      paths_(paths),
      settings_(settings),
      runtimeConfig_(runtimeConfig),
      controller_(controller),
      log_(std::move(log)),
      ports_(ports),
      timings_(timings) {}

std::vector<std::string> CoreSupervisor::staleCorePatterns() const {
    const std::string current = lastTwoComponents(paths_.appSupportURL);
    const std::string legacy = lastTwoComponents(paths_.legacyAppSupportURL);
    return {
        "clash.mihomo.*" + current + "/.*config.yaml",
        "clash.mihomo.*" + current + "/config.yaml",
        "clash.mihomo.*" + legacy + "/.*config.yaml",
        "clash.mihomo.*" + legacy + "/config.yaml",
    };
}

void CoreSupervisor::killStaleMihomo() {
    const auto pkill = platform_.tool("pkill");
    const auto patterns = staleCorePatterns();
    for (const auto& pattern : patterns) runProcess(pkill, {"-f", pattern});
    std::this_thread::sleep_for(timings_.killPause);
    for (const auto& pattern : patterns) runProcess(pkill, {"-9", "-f", pattern});
}

void CoreSupervisor::ensureGeoDataFiles() {
    for (const char* name : geoDataFiles) {
        const auto source = paths_.libsURL / name;
        const auto target = paths_.appSupportURL / name;
        if (!fileExists(source) || sizeOrZero(target) != 0) continue;
        std::error_code ignored;  // never overwrites: an empty target stays
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, ignored);
    }
}

bool CoreSupervisor::tunAdminAuthorizationFailed() const {
    return fileExists(paths_.appSupportURL / ".lumox-tun-cancel") && !fileExists(paths_.appSupportURL / ".lumox-tun-admin.ok");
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

std::shared_ptr<LaunchedProcess> CoreSupervisor::mihomoProcess() const {
    std::lock_guard lock(processMutex_);
    return mihomoProcess_;
}

void CoreSupervisor::restartMihomo() {
    killStaleMihomo();
    const auto launcher = launcherPath();
    if (!fileExists(launcher)) {
        log_->append("native.mihomo.missingLauncher: " + launcher.string());
        return;
    }
    ensureGeoDataFiles();
    if (!runtimeConfig_.prepareRuntimeConfigFile()) {
        log_->append("native.mihomo.missingConfig");
        return;
    }
    std::weak_ptr<DiagnosticLog> weakLog = log_;
    try {
        auto process = LaunchedProcess::launch(
            launcher, {"-d", paths_.appSupportURL.string(), "-f", paths_.configYamlURL.string()}, exitReportBytes,
            [weakLog](int status, const std::string& standardError) {
                auto log = weakLog.lock();
                if (!log) return;
                const std::string text = isValidUtf8(standardError) ? standardError : repairUtf8(standardError);
                log->append("native.mihomo.exit: status=" + std::to_string(status) + " " +
                            firstCharacters(text, exitReportCharacters));
            });
        const pid_t pid = process->pid();
        {
            std::lock_guard lock(processMutex_);
            mihomoProcess_ = std::move(process);
        }
        log_->append("native.mihomo.started: " + std::to_string(pid));
    } catch (const std::system_error& error) {
        consoleLog(std::string("failed to start mihomo: ") + error.what());
        log_->append(std::string("native.mihomo.start.error: ") + error.what());
    }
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
    restartMihomo();
    controller_.waitForController(timings_.launchWaitMs, [this](bool answered) {
        if (!answered) {
            runtimeConfig_.removeRuntimePlaintextConfigs();
            finishRestart(false);
            return;
        }
        controller_.ensureProxyPorts(ports_.http, ports_.socks, [this] {
            runtimeConfig_.removeRuntimePlaintextConfigs();
            finishRestart(true);
        });
    });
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
    controller_.isControllerReady([this, completion = std::move(completion)](bool ready) mutable {
        if (!ready) {
            if (runtimeConfig_.hasRunnableConfig()) {
                restartMihomoSerialized("start", std::move(completion));
            } else {
                completion(false);
            }
            return;
        }
        if (settings_.readTunSetting() && !tunRuntimeEnsured_.exchange(true)) {
            restartMihomoSerialized("ensureTunRestart", std::move(completion));
            return;
        }
        completion(true);
    });
}

void CoreSupervisor::reloadOrRestartMihomo(Completion completion) {
    if (settings_.readTunSetting()) {
        restartMihomoSerialized("restartForTun", std::move(completion));
        return;
    }
    controller_.isControllerReady([this, completion = std::move(completion)](bool ready) mutable {
        if (!ready) {
            restartMihomoSerialized("restart", std::move(completion));
            return;
        }
        controller_.httpJSON("PUT", controller_.base() + "/configs?force=true", Json::object(),
                             [this, completion = std::move(completion)](const ControllerResult&) mutable {
                                 controller_.ensureProxyPorts(ports_.http, ports_.socks, [this, completion = std::move(completion)]() mutable {
                                     runtimeConfig_.removeRuntimePlaintextConfigs();
                                     controller_.waitForController(timings_.reloadWaitMs, std::move(completion));
                                 });
                             });
    });
}

void CoreSupervisor::stopForShutdown() {
    if (auto process = mihomoProcess(); process && process->isRunning()) process->terminate();
    killStaleMihomo();
    std::lock_guard lock(processMutex_);
    mihomoProcess_.reset();
}

}  // namespace lumox

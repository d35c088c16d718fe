#include "runtime/tun_mode.hpp"

#include "platform/tasks/global_queue.hpp"
#include "platform/text/unicode_text.hpp"
#include "runtime/core_tun_state.hpp"

namespace lumox {
namespace {

constexpr std::size_t grantReportCharacters = 1000;

}  // namespace

TunCheck TunCheck::forPlatform(const Platform& platform, const DataPaths& paths) {
    TunCheck check;
    check.fromLauncherMarkers = platform.kind == PlatformKind::Darwin;
    check.grant.pkexec = platform.tool("pkexec");
    // pkexec compares the program with the path its polkit action names.
    check.grant.helper = (platform.resources / ".." / "bin" / "lumox-tun-grant").lexically_normal();
    // Until a core is found, the one the resources launcher would run.
    check.grant.core = paths.libsPath / "clash.mihomo";
    return check;
}

TunMode::TunMode(SettingsStore& settings, RuntimeConfigBuilder& runtimeConfig, CoreSupervisor& supervisor,
                 ProxySelection& selection, ControllerClient& controller, DiagnosticLog& log, TunCheck check)
    : settings_(settings),
      runtimeConfig_(runtimeConfig),
      supervisor_(supervisor),
      selection_(selection),
      controller_(controller),
      log_(log),
      check_(std::move(check)) {}

TunMode::~TunMode() { lifeline_->cut(); }

void TunMode::setTun(bool enabled, Completion completion) {
    const bool previous = settings_.readTunSetting();
    try {
        settings_.update([enabled](Json& settings) { settings["tun"] = enabled; });
    } catch (const std::exception& error) {
        completion(BridgeError::failure(error.what()));
        return;
    }
    if (!runtimeConfig_.hasRawSubscriptionConfig()) {
        completion(std::nullopt);
        return;
    }
    try {
        runtimeConfig_.normalizeTmpYaml(enabled);
    } catch (const std::exception& error) {
        // The core keeps running with the old configuration: the stored
        // setting goes back to match it.
        try {
            settings_.update([previous](Json& settings) { settings["tun"] = previous; });
        } catch (const std::exception& restoreError) {
            log_.append(std::string("native.tun.restore.error: ") + restoreError.what());
        }
        completion(BridgeError::failure(error.what()));
        return;
    }
    log_.append(std::string("native.tun.set: ") + (enabled ? "true" : "false") + " restart");
    supervisor_.restartMihomoSerialized("tunSet", [this, enabled, completion](bool ok) {
        if (!ok) {
            completion(BridgeError::tunRestartTimeout());
            return;
        }
        if (!enabled) {
            keepTun(false, completion);
            return;
        }
        confirmTunRunning(true, completion);
    });
}

void TunMode::confirmTunRunning(bool mayAskForRight, Completion completion) {
    if (check_.fromLauncherMarkers) {
        if (supervisor_.tunAdminAuthorizationFailed()) {
            refuseTun(completion);
        } else {
            keepTun(true, completion);
        }
        return;
    }
    readCoreTunEnabled(controller_, log_, [this, mayAskForRight, completion](std::optional<bool> running) {
        if (running == true) {
            keepTun(true, completion);
            return;
        }
        if (!running) {
            refuseTun(completion);
            return;
        }
        log_.append("native.tun.notRunning");
        if (!mayAskForRight) {
            refuseTun(completion);
            return;
        }
        // The right goes to the binary that runs now: the one the lookup finds.
        TunGrantRequest grant = check_.grant;
        const CoreLookup core = supervisor_.locateCore();
        if (const auto* program = std::get_if<CoreProgram>(&core)) grant.core = coreBinaryOf(*program);
        log_.append("native.tun.grant.request: " + grant.core.string());
        // pkexec waits for the user: off the session's thread, and outside
        // the lifeline, so that quitting meanwhile does not wait for the dialog.
        globalQueue().async([life = lifeline_, grant = std::move(grant), completion] {
            const TunGrantResult result = requestTunGrant(grant);
            life->run([&](TunMode& mode) { mode.grantEnded(result, completion); });
        });
    });
}

void TunMode::grantEnded(const TunGrantResult& result, Completion completion) {
    const std::string status = "status=" + std::to_string(result.status);
    switch (result.outcome) {
    case TunGrantOutcome::Granted:
        log_.append("native.tun.grant.ok");
        supervisor_.restartMihomoSerialized("tunGranted", [this, completion](bool ok) {
            if (!ok) {
                completion(BridgeError::tunRestartTimeout());
                return;
            }
            confirmTunRunning(false, completion);
        });
        return;
    case TunGrantOutcome::Cancelled:
        log_.append("native.tun.grant.cancelled: " + status);
        break;
    case TunGrantOutcome::Failed:
        log_.append("native.tun.grant.error: " + status + " " + firstCharacters(result.output, grantReportCharacters));
        break;
    }
    refuseTun(completion);
}

void TunMode::keepTun(bool enabled, Completion completion) {
    supervisor_.setTunRuntimeEnsured(enabled);
    selection_.reapplyLastSelectedProxyIfNeeded([completion] { completion(std::nullopt); });
}

// The setting goes back to off and the core runs again without TUN; the page
// receives the settings with "tun" false, which draws its switch off.
void TunMode::refuseTun(Completion completion) {
    log_.append("native.tun.admin.cancelled");
    supervisor_.rollbackTunAfterAdminFailure();
    supervisor_.setTunRuntimeEnsured(false);
    supervisor_.restartMihomoSerialized("tunCancelFallback", [completion](bool) { completion(std::nullopt); });
}

}  // namespace lumox

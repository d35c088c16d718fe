#include "runtime/tun_mode.hpp"

namespace lumox {

TunMode::TunMode(SettingsStore& settings, RuntimeConfigBuilder& runtimeConfig, CoreSupervisor& supervisor,
                 ProxySelection& selection, DiagnosticLog& log)
    : settings_(settings), runtimeConfig_(runtimeConfig), supervisor_(supervisor), selection_(selection), log_(log) {}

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
        if (!enabled || !supervisor_.tunAdminAuthorizationFailed()) {
            supervisor_.setTunRuntimeEnsured(enabled);
            selection_.reapplyLastSelectedProxyIfNeeded([completion] { completion(std::nullopt); });
            return;
        }
        log_.append("native.tun.admin.cancelled");
        supervisor_.rollbackTunAfterAdminFailure();
        supervisor_.setTunRuntimeEnsured(false);
        supervisor_.restartMihomoSerialized("tunCancelFallback", [completion](bool) { completion(std::nullopt); });
    });
}

}  // namespace lumox

#include "runtime/tun_mode.hpp"

namespace lumox {

TunMode::TunMode(SettingsStore& settings, RuntimeConfigBuilder& runtimeConfig, CoreSupervisor& supervisor,
                 ProxySelection& selection, DiagnosticLog& log)
    : settings_(settings), runtimeConfig_(runtimeConfig), supervisor_(supervisor), selection_(selection), log_(log) {}

void TunMode::setTun(bool enabled, Resolve resolve, Reject reject) {
    const bool previous = settings_.readTunSetting();
    try {
        settings_.update([enabled](Json& settings) { settings["tun"] = enabled; });
    } catch (const std::exception& error) {
        reject(BridgeError::failure(error.what()));
        return;
    }
    if (!runtimeConfig_.hasRawSubscriptionConfig()) {
        resolve(settings_.readSettings());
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
        reject(BridgeError::failure(error.what()));
        return;
    }
    log_.append(std::string("native.tun.set: ") + (enabled ? "true" : "false") + " restart");
    supervisor_.restartMihomoSerialized("tunSet", [this, enabled, resolve, reject](bool ok) {
        if (!ok) {
            reject(BridgeError::tunRestartTimeout());
            return;
        }
        if (!enabled || !supervisor_.tunAdminAuthorizationFailed()) {
            supervisor_.setTunRuntimeEnsured(enabled);
            selection_.reapplyLastSelectedProxyIfNeeded([this, resolve] { resolve(settings_.readSettings()); });
            return;
        }
        log_.append("native.tun.admin.cancelled");
        supervisor_.rollbackTunAfterAdminFailure();
        supervisor_.setTunRuntimeEnsured(false);
        supervisor_.restartMihomoSerialized("tunCancelFallback", [this, resolve](bool) { resolve(settings_.readSettings()); });
    });
}

}  // namespace lumox

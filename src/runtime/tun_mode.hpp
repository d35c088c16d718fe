#pragma once

#include "config/runtime_config_builder.hpp"
#include "config/settings_store.hpp"
#include "platform/system/platform_profile.hpp"
#include "platform/tasks/lifeline.hpp"
#include "platform/vocabulary/completion.hpp"
#include "platform/vocabulary/data_paths.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/controller/controller_client.hpp"
#include "runtime/core_supervisor.hpp"
#include "runtime/proxy_selection.hpp"
#include "runtime/tun_grant.hpp"

#include <memory>
#include <optional>

namespace lumox {

// How TUN mode learns whether the core's interface came up.
struct TunCheck {
    // darwin: the core's launcher asks for administrator rights itself and
    // leaves marker files saying how that ended.
    bool fromLauncherMarkers = false;
    // linux: the core says it (GET /configs); a core without the right is
    // given it through pkexec and the package's grant helper.
    TunGrantRequest grant;

    // The package installs the grant helper beside the programs' folder
    // (…/lumox/bin, next to …/lumox/resources); it gives the capabilities to
    // the core in the resources' libs folder.
    static TunCheck forPlatform(const Platform& platform, const DataPaths& paths);
};

// Turns TUN mode on and off: the setting, the rebuilt configuration, the
// restart, and the rollback when the core cannot open its interface and the
// user does not give it the right.
class TunMode {
public:
    TunMode(SettingsStore& settings, RuntimeConfigBuilder& runtimeConfig, CoreSupervisor& supervisor,
            ProxySelection& selection, ControllerClient& controller, DiagnosticLog& log, TunCheck check);
    ~TunMode();
    TunMode(const TunMode&) = delete;
    TunMode& operator=(const TunMode&) = delete;

    // Stores "tun", rebuilds the configuration and restarts the core when
    // there is a subscription. Completes once the core runs in the new mode
    // (or, when TUN could not come up and the right was refused, once it
    // runs again without it, the setting back to off), or with the first
    // error.
    void setTun(bool enabled, Completion completion);

private:
    // After a restart with TUN asked for: keeps it when the interface is up,
    // otherwise asks for the right once (when allowed) or rolls back.
    void confirmTunRunning(bool mayAskForRight, Completion completion);
    void grantEnded(const TunGrantResult& result, Completion completion);
    void keepTun(bool enabled, Completion completion);
    void refuseTun(Completion completion);

    SettingsStore& settings_;
    RuntimeConfigBuilder& runtimeConfig_;
    CoreSupervisor& supervisor_;
    ProxySelection& selection_;
    ControllerClient& controller_;
    DiagnosticLog& log_;
    const TunCheck check_;
    std::shared_ptr<Lifeline<TunMode>> lifeline_ = Lifeline<TunMode>::to(*this);
};

}  // namespace lumox

#pragma once

#include "config/runtime_config_builder.hpp"
#include "config/settings_store.hpp"
#include "platform/completion.hpp"
#include "platform/diagnostic_log.hpp"
#include "runtime/core_supervisor.hpp"
#include "runtime/proxy_selection.hpp"

namespace lumox {

// Turns TUN mode on and off: the setting, the rebuilt configuration, the
// restart, and the rollback when the launcher reports refused rights.
class TunMode {
public:
    TunMode(SettingsStore& settings, RuntimeConfigBuilder& runtimeConfig, CoreSupervisor& supervisor,
            ProxySelection& selection, DiagnosticLog& log);

    // Stores "tun", rebuilds the configuration and restarts the core when
    // there is a subscription. Completes once the core runs in the new mode
    // (or, when the launcher was refused the rights TUN needs, once it runs
    // again without it), or with the first error.
    void setTun(bool enabled, Completion completion);

private:
    SettingsStore& settings_;
    RuntimeConfigBuilder& runtimeConfig_;
    CoreSupervisor& supervisor_;
    ProxySelection& selection_;
    DiagnosticLog& log_;
};

}  // namespace lumox

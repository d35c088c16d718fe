#pragma once

#include "platform/vocabulary/completion.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/controller/controller_client.hpp"
#include "runtime/core_configuration.hpp"
#include "runtime/core_supervisor.hpp"
#include "runtime/health_check.hpp"
#include "runtime/proxy_selection.hpp"
#include "runtime/system_proxy.hpp"

#include <functional>

namespace lumox {

// Connect: run the stored configuration, re-select the node, drop old
// connections, check the node, then set the system proxy. Disconnect clears
// the system proxy only; the core keeps running. At start-up, a system proxy
// the last run left set is kept only when the core runs and the node answers.
class ConnectFlow {
public:
    ConnectFlow(CoreConfiguration& config, CoreSupervisor& supervisor, ProxySelection& selection,
                ControllerClient& controller, HealthCheck& health, SystemProxy& systemProxy, DiagnosticLog& log)
        : config_(config), supervisor_(supervisor), selection_(selection), controller_(controller), health_(health),
          systemProxy_(systemProxy), log_(log) {}

    // Completes once the system proxy points at the core (at once when it
    // already does), or with why it cannot.
    void startProxy(Completion completion);
    // Runs `done` once the system proxy is cleared (at once when it is).
    void stopProxy(std::function<void()> done);
    // Nothing when the last run left no system proxy set; otherwise starts
    // the core, re-selects the node and keeps the proxy when the node
    // answers, or clears it. `settled` runs once the proxy is kept or cleared
    // (not when no core could start: the proxy then stays as it was).
    void restoreIfNeeded(std::function<void()> settled);

private:
    CoreConfiguration& config_;
    CoreSupervisor& supervisor_;
    ProxySelection& selection_;
    ControllerClient& controller_;
    HealthCheck& health_;
    SystemProxy& systemProxy_;
    DiagnosticLog& log_;
};

}  // namespace lumox

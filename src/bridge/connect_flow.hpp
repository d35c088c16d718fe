#pragma once

#include "bridge/command_table.hpp"
#include "platform/diagnostic_log.hpp"
#include "runtime/config_commands.hpp"
#include "runtime/controller_client.hpp"
#include "runtime/health_check.hpp"
#include "runtime/proxy_selection.hpp"
#include "runtime/system_proxy.hpp"

namespace lumox {

// Connect: run the stored configuration, re-select the node, drop old
// connections, check the node, then set the system proxy. Disconnect clears
// the system proxy only; the core keeps running.
class ConnectFlow {
public:
    ConnectFlow(ConfigCommands& config, ProxySelection& selection, ControllerClient& controller, HealthCheck& health,
                SystemProxy& systemProxy, DiagnosticLog& log)
        : config_(config), selection_(selection), controller_(controller), health_(health), systemProxy_(systemProxy), log_(log) {}

    void startProxy(Resolve resolve, Reject reject);
    void stopProxy(Resolve resolve);

private:
    ConfigCommands& config_;
    ProxySelection& selection_;
    ControllerClient& controller_;
    HealthCheck& health_;
    SystemProxy& systemProxy_;
    DiagnosticLog& log_;
};

}  // namespace lumox

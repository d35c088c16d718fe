#pragma once

#include "runtime/controller/controller_client.hpp"

#include <functional>
#include <optional>

namespace lumox {

// The ports the running core listens on, by its own account: GET /configs,
// "port" and "socks-port" (mihomo hub/route/configs.go getConfigs, from
// listener.GetPorts). The real core opens its controller before it applies
// the configuration (mihomo hub/hub.go ApplyConfig: applyRoute, then
// executor.ApplyConfig), and it opens the proxy listeners late in that
// apply, after the proxies, groups and rules: ports that are ours mean the
// configuration is in force. A listener the core could not open reads 0.
struct CoreListenPorts {
    int http = 0;
    int socks = 0;
};

// Nothing when the core gives no readable answer.
void readCoreListenPorts(ControllerClient& controller, std::function<void(std::optional<CoreListenPorts>)> completion);

}  // namespace lumox

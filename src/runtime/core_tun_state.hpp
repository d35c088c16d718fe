#pragma once

#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/controller/controller_client.hpp"

#include <functional>
#include <optional>

namespace lumox {

// Whether the running core's TUN interface is up, by the core's own account:
// GET /configs, the "enable" of its "tun" object (mihomo hub/route/configs.go
// getConfigs). A core without CAP_NET_ADMIN accepts `tun.enable: true`, logs
// that the interface could not be configured and runs on with false here.
// Nothing when the core gives no readable answer (logged as
// "native.tun.state.error: ").
void readCoreTunEnabled(ControllerClient& controller, DiagnosticLog& log,
                        std::function<void(std::optional<bool>)> completion);

}  // namespace lumox

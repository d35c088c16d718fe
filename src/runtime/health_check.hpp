#pragma once

#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/controller/controller_client.hpp"
#include "runtime/controller/delay_reading.hpp"
#include "runtime/proxy_selection.hpp"

#include <functional>
#include <string>

namespace lumox {

// Asks the core to measure the delay of the remembered group's current node
// against a public probe endpoint; true when the node carries traffic.
class HealthCheck {
public:
    HealthCheck(ControllerClient& controller, ProxySelection& selection, DiagnosticLog& log, std::string probeURL);

    void checkSelectedProxyConnectivity(std::function<void(bool)> completion);

    // The probe address and time-outs every delay test of the client uses.
    const DelayProbe& probe() const { return probe_; }

private:
    ControllerClient& controller_;
    ProxySelection& selection_;
    DiagnosticLog& log_;
    DelayProbe probe_;
};

}  // namespace lumox

/*
 * Resolves the remembered group to a selector group, has the controller measure its delay and
 * passes on whether the reading works, after logging it.
 */
#include "runtime/health_check.hpp"

namespace lumox {

HealthCheck::HealthCheck(ControllerClient& controller, ProxySelection& selection, DiagnosticLog& log,
                         std::string probeURL)
    : controller_(controller), selection_(selection), log_(log), probe_{std::move(probeURL)} {}

// Both callbacks capture this, so the object must outlive the check. The outer one is mutable
// because it moves the completion on, and so can serve only one call.
void HealthCheck::checkSelectedProxyConnectivity(std::function<void(bool)> completion) {
    selection_.resolveSelectorGroup(selection_.effectiveGroup(), [this, completion = std::move(completion)](const std::string& group) mutable {
        controller_.proxies().measureDelay(group, probe_, [this, completion = std::move(completion)](const DelayReading& reading) {
            const bool available = reading.works();
            log_.append(std::string("native.proxy.health: available=") + (available ? "true" : "false") +
                        " status=" + std::to_string(reading.status) + " delay=" + std::to_string(reading.delay) +
                        " node=" + selection_.remembered().name);
            completion(available);
        });
    });
}

}  // namespace lumox

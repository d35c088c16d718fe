/*
 * Connects through a chain of callbacks in which each step starts when the one before reports
 * back, so the system proxy is requested only after the node check has passed. Both directions
 * look at the desired state first and answer true at once when it already matches.
 */
#include "bridge/connect_flow.hpp"

namespace lumox {

void ConnectFlow::startProxy(Resolve resolve, Reject reject) {
    if (systemProxy_.isSystemProxyDesired()) {
        log_.append("native.startProxy.skip: already enabled");
        resolve(true);
        return;
    }
    // The callbacks copy resolve and reject, because reject is needed on both the success and the
    // error path.
    config_.putConfig(
        Json::array(),
        [this, resolve, reject](const Json&) {
            selection_.reapplyLastSelectedProxyIfNeeded([this, resolve, reject] {
                controller_.closeConnections([this, resolve, reject] {
                    health_.checkSelectedProxyConnectivity([this, resolve, reject](bool available) {
                        // A failed check undoes nothing here: the configuration stays put and the
                        // closed connections stay closed.
                        if (!available) {
                            log_.append("native.startProxy.unavailable: " + selection_.remembered().name);
                            reject(BridgeError::nodeUnavailable());
                            return;
                        }
                        systemProxy_.requestSystemProxy(true, "startProxy.confirm", [this, resolve] {
                            log_.append("native.startProxy.ok");
                            resolve(true);
                        });
                    });
                });
            });
        },
        [this, reject](const BridgeError& error) {
            log_.append("native.startProxy.error: " + error.description);
            reject(error);
        });
}

void ConnectFlow::stopProxy(Resolve resolve) {
    if (!systemProxy_.isSystemProxyDesired()) {
        log_.append("native.stopProxy.skip: already disabled");
        resolve(true);
        return;
    }
    systemProxy_.requestSystemProxy(false, "stopProxy", [this, resolve] {
        log_.append("native.stopProxy.ok");
        resolve(true);
    });
}

}  // namespace lumox

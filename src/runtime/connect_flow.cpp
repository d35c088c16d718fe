/*
 * Runs connecting, disconnecting and the start-up restore as chains of callbacks, where each step
 * starts from the completion of the one before. All three first ask the system proxy whether it is
 * desired, and that answer decides whether there is anything to do. The lambdas capture `this`, so
 * the flow and the objects it refers to must outlive a chain in progress.
 */
#include "runtime/connect_flow.hpp"

namespace lumox {

void ConnectFlow::startProxy(Completion completion) {
    if (systemProxy_.isSystemProxyDesired()) {
        log_.append("native.startProxy.skip: already enabled");
        completion(std::nullopt);
        return;
    }
    config_.applyStoredConfig([this, completion = std::move(completion)](std::optional<BridgeError> error) {
        if (error) {
            log_.append("native.startProxy.error: " + error->description);
            completion(std::move(error));
            return;
        }
        // The node is chosen in the running core, so this has to follow the configuration.
        // Connections are closed only after the selection, so that those opened in their place go
        // through the chosen node.
        selection_.reapplyLastSelectedProxyIfNeeded([this, completion] {
            controller_.connections().closeConnections([this, completion] {
                health_.checkSelectedProxyConnectivity([this, completion](bool available) {
                    // Nothing is rolled back here: the core keeps the applied configuration and
                    // the old connections have already been asked to close. Only the system proxy
                    // is left unrequested.
                    if (!available) {
                        log_.append("native.startProxy.unavailable: " + selection_.remembered().name);
                        completion(BridgeError::nodeUnavailable());
                        return;
                    }
                    systemProxy_.requestSystemProxy(true, "startProxy.confirm", [this, completion] {
                        log_.append("native.startProxy.ok");
                        completion(std::nullopt);
                    });
                });
            });
        });
    });
}

void ConnectFlow::stopProxy(std::function<void()> done) {
    if (!systemProxy_.isSystemProxyDesired()) {
        log_.append("native.stopProxy.skip: already disabled");
        done();
        return;
    }
    systemProxy_.requestSystemProxy(false, "stopProxy", [this, done = std::move(done)] {
        log_.append("native.stopProxy.ok");
        done();
    });
}

void ConnectFlow::restoreIfNeeded(std::function<void()> settled) {
    // `settled` is not run on this path either, so a caller cannot rely on it to learn that
    // start-up is over.
    if (!systemProxy_.isSystemProxyDesired()) return;
    log_.append("native.proxy.restore.start");
    supervisor_.ensureMihomoRunning([this, settled = std::move(settled)](bool running) {
        if (!running) {
            log_.append("native.proxy.restore.noController");
            return;
        }
        selection_.reapplyLastSelectedProxyIfNeeded([this, settled] {
            health_.checkSelectedProxyConnectivity([this, settled](bool available) {
                if (available) {
                    systemProxy_.requestSystemProxy(true, "startup.restore", [this, settled] {
                        log_.append("native.proxy.restore.ok");
                        settled();
                    });
                } else {
                    systemProxy_.requestSystemProxy(false, "startup.unavailable", [this, settled] {
                        log_.append("native.proxy.restore.unavailable");
                        settled();
                    });
                }
            });
        });
    });
}

}  // namespace lumox

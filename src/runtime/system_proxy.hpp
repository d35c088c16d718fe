#pragma once

#include "config/settings_store.hpp"
#include "platform/tasks/serial_queue.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "platform/vocabulary/ports.hpp"
#include "runtime/system_proxy_backend.hpp"

#include <functional>
#include <mutex>
#include <string>

namespace lumox {

// Points the operating system's proxy settings at the local core and clears
// them again. Requests are recorded at once with a revision number and applied
// one at a time, in order, on the apply queue; a request overtaken by a newer
// one before it runs is skipped. The desired state is also stored as
// "proxyEnabled" in the settings file, for the next start's restore.
class SystemProxy {
public:
    // `backend` is the profile's way of changing the OS's proxy settings and
    // must outlive this.
    SystemProxy(const SystemProxyBackend& backend, SettingsStore& settings, DiagnosticLog& log,
                int httpPort = httpProxyPort, int socksPort = socksProxyPort);

    // Start-up: the desired state loaded from the settings.
    void loadDesiredState(bool enabled);

    // Told the desired state whenever it is set (loaded, requested, cleared
    // for shutdown), in the order it was set, on the state queue: it must
    // not call back into this object.
    using DesireObserver = std::function<void(bool enabled)>;
    void setDesireObserver(DesireObserver observer);

    // Records the request, stores "proxyEnabled" on the calling thread and
    // returns; the change is made (or skipped when overtaken) on the apply
    // queue, after which `completion` runs there, exactly once.
    void requestSystemProxy(bool enabled, std::string reason, std::function<void()> completion = {});

    bool isSystemProxyDesired();
    long systemProxyRevision();

    // Shutdown: when the system proxy is desired, clears the intent and bumps
    // the revision (so that queued requests are skipped), stores
    // "proxyEnabled" false and disables the system proxy on the calling thread,
    // after a change already under way has finished. Returns whether it was
    // desired.
    bool clearForShutdown();

    // Stores "proxyEnabled"; a write error is logged, never thrown.
    void persistProxyEnabled(bool enabled);

    // The changes themselves, synchronous; one at a time, whichever thread
    // calls them.
    void enableSystemProxy();
    void disableSystemProxy();

    // Blocks until every request queued so far has been applied or skipped.
    // Not to be called from a completion (it runs on the apply queue).
    void drain();

private:
    const SystemProxyBackend& backend_;
    SettingsStore& settings_;
    DiagnosticLog& log_;
    ProxyPorts ports_;

    void notifyDesire(bool enabled);

    std::mutex observerMutex_;
    DesireObserver desireObserver_;

    // Held for the whole of each change, so that shutdown's direct disable
    // never interleaves with a change running on the apply queue.
    std::mutex changeMutex_;

    // Guarded by systemProxyStateQueue_.
    bool systemProxyEnabledByApp_ = false;
    long systemProxyRevision_ = 0;

    // Declared in this order so that the apply queue, whose remaining tasks use
    // the state queue, is stopped first.
    SerialQueue systemProxyStateQueue_{"lumox.native.systemProxy.state"};
    SerialQueue systemProxyQueue_{"lumox.native.systemProxy.apply"};
};

}  // namespace lumox

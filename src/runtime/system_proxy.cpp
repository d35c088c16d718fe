/*
 * Switches the system proxy through a backend, keeping the wanted state apart from the work of
 * applying it. A request records the wish under a new revision on the state queue, saves it, then
 * queues the change, which checks that revision before it runs. Shutdown uses the same state but
 * calls the backend on the caller's own thread, so a mutex keeps the two from changing the proxy
 * at once.
 */
#include "runtime/system_proxy.hpp"

#include <exception>

namespace lumox {
namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

SystemProxy::SystemProxy(const SystemProxyBackend& backend, SettingsStore& settings, DiagnosticLog& log, int httpPort,
                         int socksPort)
    : backend_(backend), settings_(settings), log_(log), ports_{httpPort, socksPort} {}

void SystemProxy::loadDesiredState(bool enabled) {
    // Takes over a known state: the revision stays, nothing is saved and the backend is not
    // called.
    systemProxyStateQueue_.sync([&] {
        systemProxyEnabledByApp_ = enabled;
        notifyDesire(enabled);
    });
}

void SystemProxy::setDesireObserver(DesireObserver observer) {
    std::lock_guard lock(observerMutex_);
    desireObserver_ = std::move(observer);
}

void SystemProxy::notifyDesire(bool enabled) {
    // The observer runs under this lock, so another thread that replaces it waits until the
    // running call has returned.
    std::lock_guard lock(observerMutex_);
    if (desireObserver_) desireObserver_(enabled);
}

void SystemProxy::requestSystemProxy(bool enabled, std::string reason, std::function<void()> completion) {
    long revision = 0;
    systemProxyStateQueue_.sync([&] {
        systemProxyEnabledByApp_ = enabled;
        // The wish and its number change in one task, so readers on the state queue never see one
        // without the other.
        revision = ++systemProxyRevision_;
        notifyDesire(enabled);
    });
    persistProxyEnabled(enabled);
    systemProxyQueue_.async([this, enabled, revision, reason = std::move(reason), completion = std::move(completion)] {
        bool apply = false;
        // If on gets revision 5 and off gets 6 before the first task runs, that task finds 6 and
        // skips; only off is applied.
        systemProxyStateQueue_.sync(
            [&] { apply = systemProxyRevision_ == revision && systemProxyEnabledByApp_ == enabled; });
        const std::string details =
            reason + " enabled=" + boolText(enabled) + " revision=" + std::to_string(revision);
        if (apply) {
            // Applied even when the settings already match: nothing compares
            // with the previous state.
            if (enabled) {
                enableSystemProxy();
            } else {
                disableSystemProxy();
            }
            log_.append("native.systemProxy.applied: " + details);
        } else {
            log_.append("native.systemProxy.skip: " + details);
        }
        // Called for skipped requests too, so it tells that the request is finished, not that the
        // proxy changed.
        if (completion) completion();
    });
}

bool SystemProxy::isSystemProxyDesired() {
    bool desired = false;
    systemProxyStateQueue_.sync([&] { desired = systemProxyEnabledByApp_; });
    return desired;
}

long SystemProxy::systemProxyRevision() {
    long revision = 0;
    systemProxyStateQueue_.sync([&] { revision = systemProxyRevision_; });
    return revision;
}

bool SystemProxy::clearForShutdown() {
    bool wasDesired = false;
    systemProxyStateQueue_.sync([&] {
        wasDesired = systemProxyEnabledByApp_;
        // Leaves only the lambda; the check after the sync ends the method, with settings and
        // backend untouched.
        if (!wasDesired) return;
        // The new revision makes every request still queued stale.
        systemProxyEnabledByApp_ = false;
        ++systemProxyRevision_;
        notifyDesire(false);
    });
    if (!wasDesired) return false;
    persistProxyEnabled(false);
    disableSystemProxy();
    return true;
}

void SystemProxy::persistProxyEnabled(bool enabled) {
    try {
        settings_.update([enabled](Json& record) { record["proxyEnabled"] = enabled; });
    } catch (const std::exception& error) {
        // A failed save is logged and goes no further, so the caller still carries on to the proxy
        // change.
        log_.append(std::string("native.proxyEnabled.save.error: ") + error.what());
    }
}

void SystemProxy::enableSystemProxy() {
    std::lock_guard lock(changeMutex_);
    backend_.setProxies(ports_, true, log_);
}

void SystemProxy::disableSystemProxy() {
    std::lock_guard lock(changeMutex_);
    backend_.setProxies(ports_, false, log_);
}

void SystemProxy::drain() {
    // The apply queue runs its tasks in order: an empty task queued now runs
    // after every request queued before it.
    systemProxyQueue_.sync([] {});
}

}  // namespace lumox

/*
 * Turns a core's death into a chain of asynchronous steps: probe the controller, wait, probe
 * again, restart, re-select the node, tell the listener. Each step starts the next from a callback
 * that reaches the object through the shared lifeline, which the destructor cuts. A failed restart
 * goes back to scheduling, which either picks the next pause or gives up. The mutex guards only
 * the attempt times and the time of death, and is released before anything is logged or called.
 */
#include "runtime/core_watch.hpp"

#include "platform/tasks/global_queue.hpp"

namespace lumox {
namespace {

std::string millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

CoreWatch::CoreWatch(CoreSupervisor& supervisor, ControllerClient& controller, ProxySelection& selection,
                     SystemProxy& systemProxy, DiagnosticLog& log, RecoveryListener onRecovery)
    : supervisor_(supervisor),
      controller_(controller),
      selection_(selection),
      systemProxy_(systemProxy),
      log_(log),
      onRecovery_(std::move(onRecovery)) {
    supervisor_.setDeathHandler([life = lifeline_](const CoreDeath& death) {
        life->run([&](CoreWatch& watch) { watch.coreDied(death); });
    });
}

CoreWatch::~CoreWatch() {
    // The handler goes first, so that the supervisor holds no callback into this object by the
    // time the lifeline is cut.
    supervisor_.setDeathHandler({});
    lifeline_->cut();
}

void CoreWatch::coreDied(const CoreDeath& death) {
    const bool connected = systemProxy_.isSystemProxyDesired();
    log_.append("native.mihomo.watch.exit: pid=" + std::to_string(death.pid) + " status=" + std::to_string(death.status) +
                " connected=" + (connected ? "true" : "false"));
    if (!connected) return;
    {
        std::lock_guard lock(mutex_);
        diedAt_ = Clock::now();
    }
    // A launcher that handed over to its core may end while the core runs on.
    controller_.version().isControllerReady([life = lifeline_](bool ready) {
        life->run([&](CoreWatch& watch) {
            if (ready) {
                watch.log_.append("native.mihomo.watch.alive");
                return;
            }
            watch.scheduleAttempt();
        });
    });
}

// Counts the attempts of the last 60 seconds to pick the pause. With none recorded, number is 1
// and the pause 500 ms; the next two get 1000 and 2000 ms; a fourth within the window exceeds the
// table and gives up with 3 attempts. A successful restart leaves its entry in place, so a core
// that soon dies again waits longer.
void CoreWatch::scheduleAttempt() {
    std::size_t number = 0;
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        while (!attempts_.empty() && now - attempts_.front() > failureWindow) attempts_.pop_front();
        number = attempts_.size() + 1;
        if (number <= std::size(backoff)) {
            delay = backoff[number - 1];
            attempts_.push_back(now);
        } else {
            // Starting from an empty window lets a later death begin again at the shortest pause.
            attempts_.clear();
        }
    }
    if (number > std::size(backoff)) {
        giveUp(number - 1);
        return;
    }
    log_.append("native.mihomo.watch.restart: attempt=" + std::to_string(number) + " delay=" + std::to_string(delay.count()) +
                "ms");
    asyncAfter(delay, globalQueue(), [life = lifeline_, number] { life->run([&](CoreWatch& watch) { watch.attempt(number); }); });
}

bool CoreWatch::recoveryCancelled() {
    if (supervisor_.isStopping()) {
        log_.append("native.mihomo.watch.cancel: shutdown");
        return true;
    }
    if (!systemProxy_.isSystemProxyDesired()) {
        log_.append("native.mihomo.watch.cancel: disconnected");
        return true;
    }
    return false;
}

void CoreWatch::attempt(std::size_t number) {
    // The user may have disconnected or the shutdown begun during the pause.
    if (recoveryCancelled()) return;
    // A connect during the pause may have started a core already.
    controller_.version().isControllerReady([life = lifeline_, number](bool ready) {
        life->run([&](CoreWatch& watch) {
            if (ready) {
                watch.log_.append("native.mihomo.watch.alive");
                return;
            }
            watch.restart(number);
        });
    });
}

void CoreWatch::restart(std::size_t number) {
    supervisor_.restartMihomoSerialized("watchRestart", [life = lifeline_, number](bool ok) {
        life->run([&](CoreWatch& watch) {
            // Checked before the result, so that a disconnect during the restart neither counts as
            // a failure nor schedules another attempt.
            if (watch.recoveryCancelled()) return;
            if (!ok) {
                watch.log_.append("native.mihomo.watch.restart.failed: attempt=" + std::to_string(number));
                watch.scheduleAttempt();
                return;
            }
            // The recovery is reported only once the re-selection has called back, so the logged
            // time covers it too.
            watch.selection_.reapplyLastSelectedProxyIfNeeded([life, number] {
                life->run([&](CoreWatch& again) {
                    Clock::time_point diedAt;
                    {
                        std::lock_guard lock(again.mutex_);
                        diedAt = again.diedAt_;
                    }
                    again.log_.append("native.mihomo.watch.restored: attempt=" + std::to_string(number) +
                                      " ms=" + millisecondsSince(diedAt));
                    again.onRecovery_(Recovery::restarted);
                });
            });
        });
    });
}

void CoreWatch::giveUp(std::size_t attempts) {
    log_.append("native.mihomo.watch.giveUp: attempts=" + std::to_string(attempts));
    // If the user has already disconnected, the proxy request is skipped and the listener hears
    // nothing.
    if (recoveryCancelled()) return;
    systemProxy_.requestSystemProxy(false, "coreStopped", [life = lifeline_] {
        life->run([](CoreWatch& watch) {
            watch.log_.append("native.mihomo.watch.cleared");
            watch.onRecovery_(Recovery::stopped);
        });
    });
}

}  // namespace lumox

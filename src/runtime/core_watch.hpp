#pragma once

#include "platform/tasks/lifeline.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/controller/controller_client.hpp"
#include "runtime/core_supervisor.hpp"
#include "runtime/proxy_selection.hpp"
#include "runtime/system_proxy.hpp"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace lumox {

// Keeps a connected user online when the core dies (killed, crashed): starts
// it again with the same configuration and re-selects the remembered node,
// backing off between attempts; when it cannot come back, clears the system
// proxy; either ending is told to the listener. A core that ends while the user is not connected
// is left to the next command that needs it.
class CoreWatch {
public:
    // How a recovery ended: the core is back, or the proxy was cleared.
    enum class Recovery { restarted, stopped };
    // Hears each ending, on any thread.
    using RecoveryListener = std::function<void(Recovery)>;

    // The page's "lumox-proxy-state" events for each ending.
    static constexpr std::string_view coreRestartedScript =
        R"(window.dispatchEvent(new CustomEvent("lumox-proxy-state",{detail:{proxyEnabled:true,reason:"core-restarted"}})))";
    static constexpr std::string_view coreStoppedScript =
        R"(window.dispatchEvent(new CustomEvent("lumox-proxy-state",{detail:{proxyEnabled:false,reason:"core-stopped"}})))";
    static constexpr std::string_view pageScriptFor(Recovery recovery) {
        return recovery == Recovery::restarted ? coreRestartedScript : coreStoppedScript;
    }

    // Pause before each attempt; one more failure within the window gives up.
    static constexpr std::chrono::milliseconds backoff[] = {std::chrono::milliseconds(500), std::chrono::milliseconds(1000),
                                                            std::chrono::milliseconds(2000)};
    static constexpr auto failureWindow = std::chrono::seconds(60);

    CoreWatch(CoreSupervisor& supervisor, ControllerClient& controller, ProxySelection& selection, SystemProxy& systemProxy,
              DiagnosticLog& log, RecoveryListener onRecovery);
    ~CoreWatch();
    CoreWatch(const CoreWatch&) = delete;
    CoreWatch& operator=(const CoreWatch&) = delete;

private:
    using Clock = std::chrono::steady_clock;

    void coreDied(const CoreDeath& death);
    void scheduleAttempt();
    void attempt(std::size_t number);
    void restart(std::size_t number);
    void giveUp(std::size_t attempts);
    // Whether recovery should stop (shutdown, or the user disconnected); logs why.
    bool recoveryCancelled();

    CoreSupervisor& supervisor_;
    ControllerClient& controller_;
    ProxySelection& selection_;
    SystemProxy& systemProxy_;
    DiagnosticLog& log_;
    RecoveryListener onRecovery_;

    std::mutex mutex_;
    std::deque<Clock::time_point> attempts_;  // within the failure window
    Clock::time_point diedAt_;

    std::shared_ptr<Lifeline<CoreWatch>> lifeline_ = Lifeline<CoreWatch>::to(*this);
};

}  // namespace lumox

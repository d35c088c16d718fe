#pragma once

#include "platform/tasks/lifeline.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/session_traffic.hpp"
#include "runtime/traffic_stream.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace lumox {

// What the page shows while connected: this second's speeds and what the
// session has carried.
struct TrafficReading {
    std::uint64_t up = 0;
    std::uint64_t down = 0;
    TrafficTotals session;
};

// Streams the core's traffic to the page only while someone can see it: the
// page watches (home is shown), the window is visible and the user is
// connected. Anything else closes the stream at once; nothing polls in the
// meantime. A stream that ends by itself (the core restarted, died or hung)
// is opened again after a pause for as long as it is still wanted. The
// session's totals start from zero at each connect and keep counting across
// hidden spells and core restarts.
class TrafficMeter {
public:
    // Runs on the HTTP session's thread, once a second while streaming.
    using ReadingHandler = std::function<void(const TrafficReading&)>;

    static constexpr std::chrono::milliseconds reopenPause{1000};

    TrafficMeter(TrafficStream& stream, DiagnosticLog& log, ReadingHandler onReading);
    ~TrafficMeter();
    TrafficMeter(const TrafficMeter&) = delete;
    TrafficMeter& operator=(const TrafficMeter&) = delete;

    // The page's "watchTraffic" switch.
    void setPageWatching(bool watching);
    // The window was shown or hidden.
    void setWindowVisible(bool visible);
    // The user's connection (the system proxy's desired state) changed; a
    // new connection starts a new session.
    void setConnected(bool connected);
    // Shutdown: the stream closes and never opens again.
    void stop();

    bool isStreaming() const;

private:
    enum class Phase { idle, opening, open, pausing };

    // Opens or closes the stream as the conditions say; mutex_ held.
    void update();
    bool wanted() const;
    const char* unwantedReason() const;
    void totalsRead(std::uint64_t attempt, std::optional<TrafficTotals> totals);
    void sampled(std::uint64_t attempt, const TrafficSample& sample);
    void ended(std::uint64_t attempt, const BridgeError& error);
    void pauseOver(std::uint64_t attempt);

    TrafficStream& stream_;
    DiagnosticLog& log_;
    ReadingHandler onReading_;

    // Recursive: a controller call may complete before it returns.
    mutable std::recursive_mutex mutex_;
    bool watching_ = false;
    bool visible_ = true;
    bool connected_ = false;
    bool stopped_ = false;
    Phase phase_ = Phase::idle;
    // Counts every open and close: calls from an earlier attempt are dropped.
    std::uint64_t attempt_ = 0;
    SessionTraffic session_;
    // The first second a stream reports mostly passed before the totals read
    // at its opening, which count it already.
    bool firstSecond_ = false;

    std::shared_ptr<Lifeline<TrafficMeter>> lifeline_ = Lifeline<TrafficMeter>::to(*this);
};

}  // namespace lumox

/*
 * Each setter changes one condition under the mutex and calls update(), which opens or closes the
 * stream to match. An opening runs through readCoreTotals, totalsRead and stream_.open; the
 * samples then feed the session and leave as readings. A stream that ends by itself waits out a
 * pause before update() looks again. Callbacks carry the attempt number they were started with and
 * do nothing once attempt_ has moved on.
 */
#include "runtime/traffic_meter.hpp"

#include "platform/tasks/global_queue.hpp"

namespace lumox {

TrafficMeter::TrafficMeter(TrafficStream& stream, DiagnosticLog& log, ReadingHandler onReading)
    : stream_(stream), log_(log), onReading_(std::move(onReading)) {}

TrafficMeter::~TrafficMeter() {
    // Cut before the stream closes: callbacks hold the lifeline, not the meter, and may still
    // arrive later.
    lifeline_->cut();
    stream_.close();
}

void TrafficMeter::setPageWatching(bool watching) {
    std::lock_guard lock(mutex_);
    watching_ = watching;
    update();
}

void TrafficMeter::setWindowVisible(bool visible) {
    std::lock_guard lock(mutex_);
    visible_ = visible;
    update();
}

void TrafficMeter::setConnected(bool connected) {
    std::lock_guard lock(mutex_);
    // Only the change from off to on starts a session; a repeated true keeps the totals.
    if (connected && !connected_) session_.reset();
    connected_ = connected;
    update();
}

void TrafficMeter::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    update();
}

bool TrafficMeter::isStreaming() const {
    std::lock_guard lock(mutex_);
    return phase_ == Phase::open && stream_.isOpen();
}

bool TrafficMeter::wanted() const { return watching_ && visible_ && connected_ && !stopped_; }

const char* TrafficMeter::unwantedReason() const {
    if (stopped_) return "shutdown";
    if (!connected_) return "disconnected";
    if (!visible_) return "hidden";
    return "page";
}

void TrafficMeter::update() {
    if (wanted() && phase_ == Phase::idle) {
        phase_ = Phase::opening;
        const std::uint64_t attempt = ++attempt_;
        // The core's totals first: they count what passed while nobody watched.
        stream_.readCoreTotals([life = lifeline_, attempt](std::optional<TrafficTotals> totals) {
            life->run([&](TrafficMeter& meter) { meter.totalsRead(attempt, totals); });
        });
    } else if (!wanted() && phase_ != Phase::idle) {
        phase_ = Phase::idle;
        // Drops a totals read or pause still under way: if attempt 3 was opening, this makes it 4
        // and a late totalsRead(3) returns at once.
        ++attempt_;
        stream_.close();
        log_.append(std::string("native.traffic.stop: ") + unwantedReason());
    }
}

void TrafficMeter::totalsRead(std::uint64_t attempt, std::optional<TrafficTotals> totals) {
    std::lock_guard lock(mutex_);
    if (attempt != attempt_) return;
    if (totals) session_.observeCoreTotals(*totals);
    // Without totals nothing has counted the first second yet, so it is added like the others.
    firstSecond_ = totals.has_value();
    phase_ = Phase::open;
    log_.append("native.traffic.open");
    stream_.open(
        [life = lifeline_, attempt](const TrafficSample& sample) {
            life->run([&](TrafficMeter& meter) { meter.sampled(attempt, sample); });
        },
        [life = lifeline_, attempt](const BridgeError& error) {
            life->run([&](TrafficMeter& meter) { meter.ended(attempt, error); });
        });
}

void TrafficMeter::sampled(std::uint64_t attempt, const TrafficSample& sample) {
    TrafficReading reading;
    {
        std::lock_guard lock(mutex_);
        if (attempt != attempt_) return;
        if (sample.upTotal && sample.downTotal) {
            session_.observeCoreTotals({*sample.upTotal, *sample.downTotal});
        } else if (!firstSecond_) {
            session_.addSecond({sample.up, sample.down});
        }
        firstSecond_ = false;
        reading = {sample.up, sample.down, session_.carried()};
    }
    // Outside the lock, on a copy, so that a slow handler does not keep the setters waiting for
    // mutex_.
    onReading_(reading);
}

void TrafficMeter::ended(std::uint64_t attempt, const BridgeError& error) {
    std::lock_guard lock(mutex_);
    if (attempt != attempt_) return;
    log_.append("native.traffic.ended: " + error.description);
    // Not idle, so a setter called during the pause does not reopen early. If the stream becomes
    // unwanted meanwhile, update() goes to idle and the pause's number is outdated.
    phase_ = Phase::pausing;
    const std::uint64_t next = ++attempt_;
    asyncAfter(reopenPause, globalQueue(), [life = lifeline_, next] {
        life->run([&](TrafficMeter& meter) { meter.pauseOver(next); });
    });
}

void TrafficMeter::pauseOver(std::uint64_t attempt) {
    std::lock_guard lock(mutex_);
    if (attempt != attempt_) return;
    phase_ = Phase::idle;
    update();
}

}  // namespace lumox

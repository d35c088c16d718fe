#include "standin_core/traffic_statistic.hpp"

namespace lumox::standin {

TrafficStatistic::TrafficStatistic() : secondStart_(Clock::now()) {}

void TrafficStatistic::advance(Clock::time_point at) {
    const auto ended = std::chrono::duration_cast<std::chrono::seconds>(at - secondStart_).count();
    if (ended <= 0) return;
    // One second ended: its bytes are the blip. More than one: the last whole
    // second had none.
    blip_ = ended == 1 ? temp_ : Rates{};
    temp_ = Rates{};
    secondStart_ += std::chrono::seconds(ended);
}

void TrafficStatistic::pushUploaded(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    advance(Clock::now());
    temp_.up += bytes;
    total_.up += bytes;
}

void TrafficStatistic::pushDownloaded(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    advance(Clock::now());
    temp_.down += bytes;
    total_.down += bytes;
}

TrafficStatistic::Rates TrafficStatistic::now() {
    std::lock_guard lock(mutex_);
    advance(Clock::now());
    return blip_;
}

TrafficStatistic::Clock::time_point TrafficStatistic::middleOfNextSecond(Clock::time_point at) {
    std::lock_guard lock(mutex_);
    advance(at);
    return secondStart_ + std::chrono::milliseconds(1500);
}

TrafficStatistic::Rates TrafficStatistic::totals() {
    std::lock_guard lock(mutex_);
    return total_;
}

}  // namespace lumox::standin

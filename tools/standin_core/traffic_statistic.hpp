#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace lumox::standin {

// Bytes per second through the inbounds, as the core's statistic manager
// keeps them (mihomo tunnel/statistic/manager.go): the bytes relayed in the
// current second gather in a temporary count, which at each whole second
// becomes the "blip" that GET /traffic reports as up and down, while the
// totals only ever grow. The manager swaps on a ticker goroutine; here the
// swap happens on the first push or read after a second has ended, which
// gives the same numbers without a thread of its own.
class TrafficStatistic {
public:
    struct Rates {
        std::uint64_t up = 0;
        std::uint64_t down = 0;
    };

    TrafficStatistic();

    // Manager.PushUploaded / PushDownloaded.
    void pushUploaded(std::uint64_t bytes);
    void pushDownloaded(std::uint64_t bytes);
    // Manager.Now: the bytes of the last whole second.
    Rates now();
    // The Snapshot's uploadTotal and downloadTotal.
    Rates totals();

    using Clock = std::chrono::steady_clock;
    // The middle of the first counting second that begins after `at`. The
    // core's stream ticks at whatever phase its request came; a stream that
    // reads in the middle of each second reports every second exactly once,
    // however late a tick wakes.
    Clock::time_point middleOfNextSecond(Clock::time_point at);

private:
    // Moves the ended seconds on; mutex_ held.
    void advance(Clock::time_point at);

    std::mutex mutex_;
    Clock::time_point secondStart_;
    Rates temp_;
    Rates blip_;
    Rates total_;
};

}  // namespace lumox::standin

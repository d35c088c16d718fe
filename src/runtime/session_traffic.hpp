#pragma once

#include <cstdint>
#include <optional>

namespace lumox {

// Bytes sent and received.
struct TrafficTotals {
    std::uint64_t up = 0;
    std::uint64_t down = 0;

    bool operator==(const TrafficTotals&) const = default;
};

// What a connected session has carried so far, pieced together from what
// the core tells: its own totals since it started (read now and then, or
// with every second from newer cores) and the bytes of single seconds. The
// first totals after a reset are the baseline; a core whose totals went down
// was started again and counts from zero.
class SessionTraffic {
public:
    // A new session: nothing carried, no baseline.
    void reset();
    // The core's totals since it started.
    void observeCoreTotals(TrafficTotals core);
    // One second's bytes, from a core that does not send its totals.
    void addSecond(TrafficTotals second);

    TrafficTotals carried() const { return carried_; }

private:
    TrafficTotals carried_;
    std::optional<TrafficTotals> lastCore_;
};

}  // namespace lumox

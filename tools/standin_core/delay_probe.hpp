#pragma once

#include "standin_core/proxy_state.hpp"
#include "standin_core/stop_signal.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumox::standin {

struct DelayOutcome {
    enum class Kind { Measured, Failed, TimedOut };
    Kind kind = Kind::Failed;
    std::uint16_t delay = 0;  // milliseconds, at least 1 when measured
};

// Measures a delay test by connecting over TCP to what the entry dials (a
// node's server and port, or for DIRECT the test URL's host), within timeout.
// The test URL must be an http or https URL with a host, as the core requires;
// nothing is sent over the connection. A connection set up in under a
// millisecond counts as 1 ms, so a success never reads as 0.
DelayOutcome measureDelay(const ProbeTarget& target, const std::string& url, std::chrono::milliseconds timeout,
                          const StopSignal& stop);

// The `timeout` query value as the core parses it: a 16-bit signed decimal.
std::optional<int> parseDelayTimeout(std::string_view text);

// Whether an `expected` query value is acceptable: empty, "*", or status codes
// and ranges joined by '/' ("200/302/400-503").
bool isExpectedStatusValid(std::string_view text);

}  // namespace lumox::standin

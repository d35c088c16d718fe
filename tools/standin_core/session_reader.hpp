#pragma once

#include "standin_core/stop_signal.hpp"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace lumox::standin {

// Reads the opening bytes of an inbound connection (a request head, a SOCKS
// handshake) with an idle limit, keeping whatever arrives beyond what was
// asked for so it can be forwarded untouched.
class SessionReader {
public:
    SessionReader(int fd, const StopSignal& stop, std::string pending = {});

    // Makes at least count bytes available; false when the peer closes, goes
    // idle for too long, or the core stops.
    bool fill(std::size_t count);
    // Takes exactly count bytes.
    bool read(std::size_t count, std::string& out);
    // Takes everything up to and including delimiter, if it arrives within limit bytes.
    bool readThrough(std::string_view delimiter, std::size_t limit, std::string& out);
    // The bytes received but not taken.
    std::string takePending();
    const std::string& pending() const { return pending_; }

private:
    int fd_;
    const StopSignal& stop_;
    std::string pending_;
};

inline constexpr std::chrono::seconds inboundIdleLimit{30};

}  // namespace lumox::standin

#pragma once

#include <chrono>
#include <string>

namespace lumox::standin {

// A time as Go's time.Time marshals to JSON (RFC 3339 with nanoseconds, the
// trailing zeros of the fraction dropped, local zone as "Z" or "+hh:mm"),
// e.g. "2025-02-21T13:06:54.123456789+08:00".
std::string goTimeText(std::chrono::system_clock::time_point when);

}  // namespace lumox::standin

#pragma once

#include "bridge/command_table.hpp"
#include "runtime/traffic_meter.hpp"

#include <string>

namespace lumox {

// The page's "lumox-traffic" event for one reading: detail {up, down} in
// bytes per second and {sessionUp, sessionDown}, the bytes of the connected
// session so far.
std::string trafficEventScript(const TrafficReading& reading);

// watchTraffic(on): the page watches the traffic (home is shown) or stops;
// the readings come as "lumox-traffic" events while the window is visible and
// the user connected. Answered true.
void registerTrafficCommands(CommandTable& table, TrafficMeter& meter);

}  // namespace lumox

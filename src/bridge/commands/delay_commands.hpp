#pragma once

#include "bridge/command_table.hpp"
#include "runtime/core_supervisor.hpp"
#include "runtime/latency_test.hpp"

#include <string>
#include <vector>

namespace lumox {

struct DelayCommandParts {
    CoreSupervisor& supervisor;
    LatencyTest& latency;
};

// The nodes a "testDelay" call names: its first argument, one name or an
// array of names; empty names, repeats and anything but text are left out.
std::vector<std::string> delayTestNames(const Json& args);

// The page's reading of one test: {"name", "delay"} when the node answered,
// else {"name", "delay": 0, "failure": "timeout" | "error"}.
Json delayTestEntry(const NodeLatency& latency);

// testDelay: measures the named nodes through the core (starting it when it
// is not running), a few at a time, and answers an array of entries in the
// order of the names; rejected when no core runs.
void registerDelayCommands(CommandTable& table, DelayCommandParts parts);

}  // namespace lumox

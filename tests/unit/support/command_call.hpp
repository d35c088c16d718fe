#pragma once

#include "bridge/command_table.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace lumox::testing {

// How one command call was settled.
struct CommandAnswer {
    std::optional<Json> resolved;
    std::optional<BridgeError> rejected;
};

// Runs one call through `table` and waits for its answer, at most `limit`
// (a call still unsettled then ends the test run, as `awaited` does).
CommandAnswer callCommand(const CommandTable& table, const std::string& name, const Json& args,
                          std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace lumox::testing

#pragma once

#include "bridge/bridge_error.hpp"
#include "bridge/diagnostic_log.hpp"
#include "platform/json_writer.hpp"

#include <functional>
#include <map>
#include <string>

namespace lumox {

using Resolve = std::function<void(const Json& value)>;
using Reject = std::function<void(const BridgeError& error)>;
// A command's handler: it receives the call's argument array and settles the
// call exactly once, through one of the two callbacks, from any thread.
using CommandHandler = std::function<void(const Json& args, Resolve resolve, Reject reject)>;

// The lenient Boolean of a switch command's first argument.
bool boolArg(const Json* value);

// The bridge's commands by exact, case-sensitive name.
class CommandTable {
public:
    explicit CommandTable(DiagnosticLog& log) : log_(log) {}

    void add(std::string name, CommandHandler handler);

    // Logs the call with its redacted argument preview, then hands it to its
    // handler; a name the table lacks is answered false.
    void handle(const std::string& name, const Json& args, Resolve resolve, Reject reject) const;

private:
    DiagnosticLog& log_;
    std::map<std::string, CommandHandler, std::less<>> handlers_;
};

}  // namespace lumox

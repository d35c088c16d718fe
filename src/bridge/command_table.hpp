#pragma once

#include "platform/text/json_writer.hpp"
#include "platform/vocabulary/bridge_error.hpp"
#include "platform/vocabulary/completion.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"

#include <functional>
#include <map>
#include <string>

namespace lumox {

using Resolve = std::function<void(const Json& value)>;
using Reject = std::function<void(const BridgeError& error)>;
// Resolves with an answer whose page literal was already written (off the
// main queue, for answers too large to write there).
using ResolveLiteral = std::function<void(std::string literal)>;
// A command's handler: it receives the call's argument array and settles the
// call exactly once, through one of the two callbacks, from any thread.
using CommandHandler = std::function<void(const Json& args, Resolve resolve, Reject reject)>;
// A handler that may also settle its call with a written literal.
using LiteralCommandHandler = std::function<void(const Json& args, Resolve resolve, ResolveLiteral resolveLiteral, Reject reject)>;

// The bridge's commands by exact, case-sensitive name.
class CommandTable {
public:
    explicit CommandTable(DiagnosticLog& log) : log_(log) {}

    void add(std::string name, CommandHandler handler);
    void add(std::string name, LiteralCommandHandler handler);

    // Logs the call with its redacted argument preview, then hands it to its
    // handler; a name the table lacks is answered false.
    void handle(const std::string& name, const Json& args, Resolve resolve, ResolveLiteral resolveLiteral,
                Reject reject) const;

private:
    DiagnosticLog& log_;
    std::map<std::string, LiteralCommandHandler, std::less<>> handlers_;
};

}  // namespace lumox

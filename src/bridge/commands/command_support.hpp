#pragma once

#include "bridge/command_table.hpp"
#include "config/settings_store.hpp"

#include <optional>
#include <string>

namespace lumox {

// The call's first argument; none for an empty or non-array argument list.
const Json* firstArgument(const Json& args);

// The lenient Boolean of a switch command's first argument.
bool boolArg(const Json* value);

// The mode a configuration command asks for: its first argument as text, or
// the first recognised "mode", "routingMode" or "routing_mode" of an object.
std::optional<std::string> runtimeModeFromArgs(const Json& args);

// A completion that answers the call: true on success, the error otherwise.
Completion answeringTrue(Resolve resolve, Reject reject);

// A completion that answers the call with the settings as read once the
// operation has finished, or with its error.
Completion answeringSettings(const SettingsStore& settings, Resolve resolve, Reject reject);

}  // namespace lumox

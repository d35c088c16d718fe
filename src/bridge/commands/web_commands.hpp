#pragma once

#include "bridge/command_table.hpp"
#include "web/http_relay.hpp"

#include <optional>

namespace lumox {

// The relay's request from an "httpRequest" call's first argument, an object
// with a text "url" and optional "method" (text), "headers" (an object whose
// values become text: numbers in decimal, other non-text values as compact
// JSON) and "body" (text); none when the argument has no such shape.
std::optional<RelayRequest> relayRequestFromArgs(const Json& args);

// httpRequest: the page's request relayed, answered with the response record
// or 3 "invalid request" or the transfer's failure.
void registerWebCommands(CommandTable& table, HttpRelay& relay);

}  // namespace lumox

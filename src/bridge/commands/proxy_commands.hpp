#pragma once

#include "bridge/command_table.hpp"
#include "platform/tasks/serial_queue.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/connect_flow.hpp"
#include "runtime/controller/controller_client.hpp"
#include "runtime/core_supervisor.hpp"
#include "runtime/proxy_selection.hpp"
#include "runtime/tun_mode.hpp"

#include <string>
#include <utility>

namespace lumox {

struct ProxyCommandParts {
    ConnectFlow& connect;
    ProxySelection& selection;
    TunMode& tun;
    SettingsStore& settings;
    CoreSupervisor& supervisor;
    ControllerClient& controller;
    DiagnosticLog& log;
    // Where the core's node map is read and the answer written: neither the
    // session's thread nor the main queue.
    SerialQueue& serverListQueue;
};

// The group and node of a "setProxy" call.
std::pair<std::string, std::string> parseSetProxyArgs(const Json& args);

// The "setProxy" answer for `args`: true once selected, false when nothing
// was tried, or the core's refusal.
void answerSetProxy(ProxySelection& selection, const Json& args, Resolve resolve, Reject reject);

// startProxy, stopProxy (and its other name closeProxy), getServers,
// setProxy and setTun.
void registerProxyCommands(CommandTable& table, ProxyCommandParts parts);

}  // namespace lumox

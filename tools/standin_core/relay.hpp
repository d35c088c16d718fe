#pragma once

#include "standin_core/connection_registry.hpp"
#include "standin_core/stop_signal.hpp"

namespace lumox::standin {

// Copies bytes both ways between a connection's client and remote sockets,
// counting them, until both directions have ended, either side fails, the
// connection is closed or the core stops. An end of input on one side is
// passed on as a half close of the other.
void relay(Connection& connection, const StopSignal& stop);

}  // namespace lumox::standin

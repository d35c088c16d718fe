#pragma once

#include <functional>

namespace lumox {

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and every thread it
// starts afterwards (call it first in main), and starts a thread that waits
// for them with sigwait and calls `onSignal` there, once. No signal handler
// runs, so `onSignal` may do any work. Spawned children get an empty mask.
void watchTerminationSignals(std::function<void()> onSignal);

}  // namespace lumox

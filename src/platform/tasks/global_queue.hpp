#pragma once

#include "platform/tasks/queue.hpp"

namespace lumox {

// The process-wide concurrent queue (a small pool) of user-initiated work.
ParallelExecutor& globalQueue();

}  // namespace lumox

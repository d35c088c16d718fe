#pragma once

#include "platform/queue.hpp"

namespace lumox {

// The process-wide concurrent queue (a small pool) of user-initiated work.
ParallelExecutor& globalQueue();

}  // namespace lumox

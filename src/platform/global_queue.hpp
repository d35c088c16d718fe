#pragma once

#include "platform/queue.hpp"

namespace lumox {

// The process-wide concurrent queue (a small pool) of user-initiated work.
Executor& globalQueue();

}  // namespace lumox

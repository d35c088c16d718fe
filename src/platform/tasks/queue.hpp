#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace lumox {

using Task = std::function<void()>;

// Something that runs tasks: the main queue, a serial queue or the global pool.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void async(Task task) = 0;
};

// An executor that runs its tasks one at a time, in the order they were
// posted: callers that rely on that order (answers reaching the page in the
// order they were given) ask for this type.
class SequencedExecutor : public Executor {};

// An executor that may run several tasks at once, in any order.
class ParallelExecutor : public Executor {};

// Runs `task` on `target` once `delay` has passed.
void asyncAfter(std::chrono::milliseconds delay, Executor& target, Task task);

}  // namespace lumox

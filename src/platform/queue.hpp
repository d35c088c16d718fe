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

// Runs `task` on `target` once `delay` has passed.
void asyncAfter(std::chrono::milliseconds delay, Executor& target, Task task);

}  // namespace lumox

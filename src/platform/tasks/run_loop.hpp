#pragma once

#include "platform/tasks/queue.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace lumox {

// The main queue for headless use: tasks posted from any thread run on the
// thread that calls run() or runFor(), in the order they were posted.
class RunLoop final : public SequencedExecutor {
public:
    void async(Task task) override;

    // Runs tasks until stop() is called.
    void run();
    // Runs tasks for the given time, then returns.
    void runFor(std::chrono::milliseconds duration);
    // Runs tasks until `done` returns true or `limit` passes; returns `done()`.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    void stop();

private:
    bool runOne(std::chrono::steady_clock::time_point deadline);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopRequested_ = false;
};

}  // namespace lumox

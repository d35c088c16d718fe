#include "platform/tasks/run_loop.hpp"

namespace lumox {

void RunLoop::async(Task task) {
    // Notified under the lock: the task may let the owner destroy this object
    // as soon as it runs, which must not happen before the notification.
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wake_.notify_one();
}

bool RunLoop::runOne(std::chrono::steady_clock::time_point deadline) {
    Task task;
    {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_until(lock, deadline, [this] { return stopRequested_ || !tasks_.empty(); })) return false;
        if (stopRequested_) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    task();
    return true;
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    for (;;) {
        runOne(std::chrono::steady_clock::time_point::max());
        std::lock_guard lock(mutex_);
        if (stopRequested_) return;
    }
}

void RunLoop::runFor(std::chrono::milliseconds duration) {
    runUntil([] { return false; }, duration);
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        // Wake at least every 10 ms so that `done` is re-checked even when the
        // condition it watches changes without a task being posted.
        runOne(std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
        std::lock_guard lock(mutex_);
        if (stopRequested_) break;
    }
    return done();
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

}  // namespace lumox

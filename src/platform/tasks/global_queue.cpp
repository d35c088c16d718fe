/*
 * Runs posted tasks on four worker threads, started at the first use of the queue. Tasks are taken
 * from the front of one shared deque, so they start in posting order but may overlap and finish in
 * any order.
 */
#include "platform/tasks/global_queue.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace lumox {
namespace {

class ThreadPool final : public ParallelExecutor {
public:
    explicit ThreadPool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }
    ~ThreadPool() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& worker : workers_) worker.join();
    }
    void async(Task task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

private:
    void work() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                // An empty deque here means the pool is stopping; tasks still queued at that point
                // are run first, so the destructor waits for them.
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs outside the lock, so the other workers can take tasks meanwhile.
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    // Declared last: the threads use the members above as soon as they start.
    std::vector<std::thread> workers_;
};

}  // namespace

ParallelExecutor& globalQueue() {
    static ThreadPool pool(4);
    return pool;
}

}  // namespace lumox

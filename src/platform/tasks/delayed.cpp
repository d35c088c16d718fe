/*
 * Holds delayed tasks in a map sorted by due time, with one background thread that sleeps until
 * the first is due and then posts it to its executor. The task therefore runs wherever the
 * executor runs it, not on the timer thread.
 */
#include "platform/tasks/queue.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace lumox {
namespace {

// One timer thread for every delayed task of the process; each task is
// handed to its target executor when its time comes.
class Timer {
public:
    Timer() : thread_([this] { work(); }) {}
    // Entries that are not yet due are dropped, not run.
    ~Timer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void schedule(std::chrono::steady_clock::time_point when, Executor& target, Task task) {
        {
            std::lock_guard lock(mutex_);
            entries_.emplace(when, Entry{&target, std::move(task)});
        }
        // The new entry may be due before the one the thread is sleeping for, so it has to look
        // again.
        wake_.notify_all();
    }

private:
    struct Entry {
        // Not owned: the executor must still exist when the delay ends.
        Executor* target;
        Task task;
    };
    void work() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (entries_.empty()) {
                wake_.wait(lock);
                continue;
            }
            auto first = entries_.begin();
            if (first->first > std::chrono::steady_clock::now()) {
                wake_.wait_until(lock, first->first);
                continue;
            }
            Entry entry = std::move(first->second);
            entries_.erase(first);
            // Posting happens unlocked, so other threads can schedule meanwhile.
            lock.unlock();
            entry.target->async(std::move(entry.task));
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::chrono::steady_clock::time_point, Entry> entries_;
    bool stopping_ = false;
    // Declared last, so the members that work() uses exist before the thread starts.
    std::thread thread_;
};

Timer& timer() {
    static Timer instance;
    return instance;
}

}  // namespace

void asyncAfter(std::chrono::milliseconds delay, Executor& target, Task task) {
    timer().schedule(std::chrono::steady_clock::now() + delay, target, std::move(task));
}

}  // namespace lumox

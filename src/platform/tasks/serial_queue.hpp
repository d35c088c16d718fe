#pragma once

#include "platform/tasks/queue.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace lumox {

// A labelled queue that runs its tasks one at a time, in order, on a worker
// thread of its own. `sync` from the queue's own worker would deadlock and is
// a programming error (checked, as GCD does).
class SerialQueue final : public SequencedExecutor {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    void async(Task task) override;
    void sync(const Task& task);
    bool isCurrent() const;

private:
    void work();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace lumox

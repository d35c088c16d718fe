#pragma once

#include <memory>
#include <mutex>

namespace lumox {

// Lets callbacks that may outlive an object (timer tasks, process exit
// handlers, network replies) reach it only while it exists. The owner holds
// the line in a shared_ptr, hands copies to its callbacks and cuts it in its
// destructor; cutting waits for a callback that is running. Callbacks should
// only start work (post, send), never wait on one another, since they run
// one at a time under the line's lock.
template <class Target>
class Lifeline {
public:
    explicit Lifeline(Target& target) : target_(&target) {}

    static std::shared_ptr<Lifeline> to(Target& target) { return std::make_shared<Lifeline>(target); }

    template <class Body>
    void run(Body&& body) {
        std::lock_guard lock(mutex_);
        if (target_) body(*target_);
    }

    void cut() {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

private:
    std::recursive_mutex mutex_;
    Target* target_;
};

}  // namespace lumox

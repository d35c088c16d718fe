#pragma once

#include "platform/queue.hpp"

namespace lumox {

// The main queue of the desktop app: tasks run on the GLib main context, in
// the order they were posted, from any thread; never inside async() itself.
class GLibMainQueue final : public Executor {
public:
    void async(Task task) override;
};

}  // namespace lumox

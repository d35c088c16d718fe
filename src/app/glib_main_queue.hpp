#pragma once

#include "platform/tasks/queue.hpp"

#include <glib.h>

#include <cstddef>
#include <deque>
#include <mutex>

namespace lumox {

// The main queue of the desktop app: tasks run on the GLib main context, in
// the order they were posted, from any thread; never inside async() itself.
// One idle source runs whatever is queued when the loop gets to it; tasks
// posted meanwhile wait for its next turn, as other sources get theirs.
class GLibMainQueue final : public SequencedExecutor {
public:
    GLibMainQueue() = default;
    ~GLibMainQueue() override;
    GLibMainQueue(const GLibMainQueue&) = delete;
    GLibMainQueue& operator=(const GLibMainQueue&) = delete;

    void async(Task task) override;

    // On the main thread: runs now, in order, the tasks posted up to this
    // call, rather than in the loop's next turn.
    void runPosted();

private:
    static gboolean runScheduled(gpointer self);
    // Runs the first `count` tasks (fewer when some already ran).
    void runFirst(std::size_t count);

    std::mutex mutex_;
    std::deque<Task> tasks_;  // guarded by mutex_
    guint source_ = 0;        // the idle source while one is attached; guarded by mutex_
};

}  // namespace lumox

/*
 * Holds posted tasks under a mutex and runs them from an idle source on the GLib main loop. The
 * number to run is fixed before the first task starts, so a task that posts another can't keep the
 * loop busy forever.
 */
#include "app/glib_main_queue.hpp"

namespace lumox {

GLibMainQueue::~GLibMainQueue() {
    if (source_ != 0) g_source_remove(source_);
}

void GLibMainQueue::async(Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (source_ == 0) source_ = g_idle_add_full(G_PRIORITY_DEFAULT, runScheduled, this, nullptr);
}

void GLibMainQueue::runPosted() {
    std::size_t posted = 0;
    {
        std::lock_guard lock(mutex_);
        posted = tasks_.size();
    }
    runFirst(posted);
}

gboolean GLibMainQueue::runScheduled(gpointer self) {
    auto* queue = static_cast<GLibMainQueue*>(self);
    queue->runPosted();
    std::lock_guard lock(queue->mutex_);
    // Checked and cleared under one lock, so a task posted from another thread either keeps this
    // source or attaches a new one.
    if (!queue->tasks_.empty()) return G_SOURCE_CONTINUE;
    queue->source_ = 0;
    return G_SOURCE_REMOVE;
}

void GLibMainQueue::runFirst(std::size_t count) {
    for (; count > 0; --count) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs with the mutex released, so a task may call async() without deadlock.
        task();
    }
}

}  // namespace lumox

#include "app/glib_main_queue.hpp"

#include <glib.h>

namespace lumox {

void GLibMainQueue::async(Task task) {
    auto* owned = new Task(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Task*>(data))();
            return G_SOURCE_REMOVE;
        },
        owned, [](gpointer data) { delete static_cast<Task*>(data); });
}

}  // namespace lumox

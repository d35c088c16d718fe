/*
 * Checks the queue that carries tasks from other threads to GLib's default main context. Tasks go
 * in through async and run in one of two ways: when the test turns the main context, or when it
 * calls runPosted. The tests record the order and the thread in which tasks run, and that a task
 * posted by a running task waits for a later turn.
 */
#include "app/glib_main_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace lumox {
namespace {

// Turns the default main context until `done` holds.
template <typename Done>
void turnLoopUntil(Done done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
}

// The 4 threads post 200 tasks each, 800 in all. Order is promised within a thread, not between
// threads, so each thread's numbers go into a list of their own. The lists need no lock as long as
// all tasks run on the loop's thread, which offTheLoop checks.
TEST(GLibMainQueue, RunsTasksFromEveryThreadInTheirOrderOnTheLoopNeverInsideAsync) {
    GLibMainQueue queue;
    constexpr int threads = 4;
    constexpr int tasksEach = 200;
    std::vector<std::vector<int>> seen(threads);
    std::atomic<int> ran{0};
    const auto loopThread = std::this_thread::get_id();
    std::atomic<bool> offTheLoop{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < tasksEach; ++i) {
                queue.async([&, t, i] {
                    if (std::this_thread::get_id() != loopThread) offTheLoop = true;
                    seen[t].push_back(i);
                    ++ran;
                });
            }
        });
    }
    for (auto& poster : posters) poster.join();
    // The loop blocks while it has nothing to do, so a lost task would show as a test that does
    // not end rather than as a failed check.
    turnLoopUntil([&] { return ran == threads * tasksEach; });
    EXPECT_FALSE(offTheLoop);
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(tasksEach)) << t;
        for (int i = 0; i < tasksEach; ++i) EXPECT_EQ(seen[t][i], i) << t;
    }

    // A task that posts another has ended before the other starts.
    std::string order;
    // Posted from the loop's own thread, where running the inner task at once would be possible.
    // That would give "inner outer-end ".
    queue.async([&] {
        queue.async([&] { order += "inner "; });
        order += "outer-end ";
    });
    // Waits for the length, not the text, so that a wrong order ends the wait and fails in the
    // check below.
    turnLoopUntil([&] { return order.size() == std::string("outer-end inner ").size(); });
    EXPECT_EQ(order, "outer-end inner ");
}

TEST(GLibMainQueue, RunPostedRunsWhatWasQueuedSoFarInOrderAndLeavesTheirOwnTasksToTheLoop) {
    GLibMainQueue queue;
    std::vector<std::string> order;
    // Joined at once, so this task is certain to be first in the queue.
    std::thread([&] { queue.async([&] { order.push_back("from another thread"); }); }).join();
    queue.async([&] {
        order.push_back("first");
        queue.async([&] { order.push_back("posted by the first"); });
    });
    queue.async([&] { order.push_back("second"); });

    // The task that "first" posts during this call is not part of it, so tasks that keep posting
    // cannot hold the caller here.
    queue.runPosted();
    EXPECT_EQ(order, (std::vector<std::string>{"from another thread", "first", "second"}));
    queue.runPosted();
    EXPECT_EQ(order.back(), "posted by the first");

    // Nothing runs twice once the loop turns; the queue takes tasks again.
    queue.async([&] { order.push_back("after"); });
    turnLoopUntil([&] { return order.back() == "after"; });
    // Turns the loop without blocking until nothing is left to dispatch. A leftover wakeup that
    // ran an old task again would add an entry to order.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(order, (std::vector<std::string>{"from another thread", "first", "second", "posted by the first", "after"}));
}

}  // namespace
}  // namespace lumox

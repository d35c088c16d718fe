#include "platform/tasks/global_queue.hpp"
#include "platform/tasks/run_loop.hpp"
#include "platform/tasks/serial_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace lumox {
namespace {

TEST(SerialQueue, RunsTasksOneAtATimeInOrder) {
    SerialQueue queue("lumox.test.serial");
    EXPECT_EQ(queue.label(), "lumox.test.serial");
    std::vector<int> order;
    std::atomic<int> running{0};
    bool overlapped = false;
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    bool onQueue = false;
    queue.sync([&] { onQueue = queue.isCurrent(); });
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(SerialQueueDeathTest, SyncFromItsOwnQueueIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SerialQueue queue("lumox.test.self");
            queue.sync([&] { queue.sync([] {}); });
        },
        "called on its own queue");
}

TEST(RunLoop, RunsPostedAndDelayedTasksOnTheCallingThread) {
    RunLoop loop;
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> events;
    std::atomic<bool> offThread{false};
    globalQueue().async([&] {
        loop.async([&] {
            if (std::this_thread::get_id() != mainThread) offThread = true;
            events.push_back("posted");
        });
    });
    asyncAfter(std::chrono::milliseconds(30), loop, [&] { events.push_back("delayed"); });
    asyncAfter(std::chrono::milliseconds(5), loop, [&] { events.push_back("sooner"); });
    EXPECT_TRUE(loop.runUntil([&] { return events.size() == 3; }, std::chrono::seconds(5)));
    EXPECT_FALSE(offThread);
    EXPECT_EQ(events.back(), "delayed");
}

TEST(RunLoop, StopEndsRun) {
    RunLoop loop;
    int ran = 0;
    loop.async([&] { ++ran; });
    loop.async([&] { loop.stop(); });
    loop.run();
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace lumox

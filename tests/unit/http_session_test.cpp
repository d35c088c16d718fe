// The session on its own thread: answers and failures reach their
// completions on that thread, tasks and completions run in the order they
// were posted, connections to one server are reused, and the session shuts
// down with transfers still running. Run under ThreadSanitizer too.

#include "platform/http_session.hpp"
#include "support/fake_http_server.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace lumox {
namespace {

using testing::FakeHttpServer;
using testing::valueWithin;

class HttpSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server.set_keep_alive_max_count(100);
        server.server.Get("/data", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            remotePorts.insert(request.remote_port);
            response.set_content("answer " + request.get_param_value("n"), "text/plain");
        });
        server.server.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            response.set_content("late", "text/plain");
        });
        server.start();
    }

    HttpRequest request(const std::string& path) {
        HttpRequest outgoing;
        outgoing.url = server.base() + path;
        return outgoing;
    }

    FakeHttpServer server;
    std::mutex mutex;
    std::set<int> remotePorts;
};

TEST_F(HttpSessionTest, AnswersOnItsThreadAndReusesTheConnection) {
    HttpSession session;
    for (int n = 0; n < 5; ++n) {
        auto answered = std::make_shared<std::promise<std::pair<std::string, bool>>>();
        session.send(request("/data?n=" + std::to_string(n)), [answered, &session](HttpResult result) {
            const auto* response = std::get_if<HttpResponse>(&result);
            answered->set_value({response ? response->body : "no answer", session.isSessionThread()});
        });
        const auto answer = valueWithin(answered->get_future());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->first, "answer " + std::to_string(n));
        EXPECT_TRUE(answer->second);
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(remotePorts.size(), 1u);  // one kept-alive connection for all five
}

TEST_F(HttpSessionTest, ReportsATransportFailure) {
    HttpSession session;
    HttpRequest refused;
    refused.url = "http://127.0.0.1:" + std::to_string(testing::unusedPort()) + "/";
    auto done = std::make_shared<std::promise<HttpResult>>();
    session.send(refused, [done](HttpResult result) { done->set_value(std::move(result)); });
    const auto result = valueWithin(done->get_future());
    ASSERT_TRUE(result);
    const auto* failure = std::get_if<HttpFailure>(&*result);
    ASSERT_NE(failure, nullptr);
    EXPECT_NE(failure->code, 0);
    EXPECT_FALSE(failure->timedOut);

    HttpRequest slow = request("/slow");
    slow.timeout = std::chrono::milliseconds(50);
    auto timedOut = std::make_shared<std::promise<HttpResult>>();
    session.send(slow, [timedOut](HttpResult late) { timedOut->set_value(std::move(late)); });
    const auto late = valueWithin(timedOut->get_future());
    ASSERT_TRUE(late);
    const auto* lateFailure = std::get_if<HttpFailure>(&*late);
    ASSERT_NE(lateFailure, nullptr);
    EXPECT_TRUE(lateFailure->timedOut);
}

TEST_F(HttpSessionTest, RunsTasksInOrderFromManyThreads) {
    HttpSession session;
    std::vector<std::vector<int>> seen(4);
    std::atomic<int> ran{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                session.async([&, t, i] {
                    seen[static_cast<std::size_t>(t)].push_back(i);  // only the session thread touches it
                    ++ran;
                });
            }
        });
    }
    for (auto& poster : posters) poster.join();
    ASSERT_TRUE(testing::waitUntil([&] { return ran == 800; }));
    session.waitForRunningCompletions();
    for (const auto& fromOne : seen) {
        ASSERT_EQ(fromOne.size(), 200u);
        for (int i = 0; i < 200; ++i) EXPECT_EQ(fromOne[static_cast<std::size_t>(i)], i);
    }
}

TEST_F(HttpSessionTest, ShutsDownWithATransferRunning) {
    std::atomic<bool> completed{false};
    {
        HttpSession session;
        session.send(request("/slow"), [&](HttpResult) { completed = true; });
        // A task posted after the send runs once the transfer has started.
        auto started = std::make_shared<std::promise<void>>();
        session.async([started] { started->set_value(); });
        ASSERT_TRUE(testing::readyWithin(started->get_future()));
    }
    EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace lumox

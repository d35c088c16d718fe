// The session on its own thread: answers and failures reach their
// completions on that thread, tasks and completions run in the order they
// were posted, connections to one server are reused, and the session shuts
// down with transfers still running. Run under ThreadSanitizer too.

#include "platform/http/http_session.hpp"
#include "support/fake_http_server.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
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

// An answer that goes on (the core's traffic stream): its pieces arrive
// while it lasts, only for a 2xx answer, and a cancel ends it, or a transfer
// not yet started, with exactly one cancelled completion.
TEST_F(HttpSessionTest, HandsOverTheBodyOfAnEndlessAnswerAsItArrivesUntilCancelled) {
    FakeHttpServer endless;
    std::atomic<bool> serving{true};
    endless.server.Get("/lines", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return serving && sink.write("{\"n\":1}\n", 8);
        });
    });
    endless.server.Get("/refused", [](const httplib::Request&, httplib::Response& response) {
        response.status = 401;
        response.set_content("{\"message\":\"Unauthorized\"}\n", "application/json");
    });
    endless.start();

    HttpSession session;
    struct Seen {
        std::mutex mutex;
        std::string pieces;
        int completions = 0;
        std::optional<HttpResult> result;
    };
    const auto stream = [&](const std::string& path, const std::shared_ptr<Seen>& seen) {
        HttpRequest outgoing;
        outgoing.url = endless.base() + path;
        outgoing.timeout = std::chrono::milliseconds(0);
        outgoing.onBodyPiece = [seen](std::string_view piece) {
            std::lock_guard lock(seen->mutex);
            seen->pieces.append(piece);
            return true;
        };
        return session.send(outgoing, [seen](HttpResult result) {
            std::lock_guard lock(seen->mutex);
            ++seen->completions;
            seen->result = std::move(result);
        });
    };
    const auto cancelledOnce = [](const std::shared_ptr<Seen>& seen) {
        return testing::waitUntil([&] {
            std::lock_guard lock(seen->mutex);
            const auto* failure = seen->result ? std::get_if<HttpFailure>(&*seen->result) : nullptr;
            return seen->completions == 1 && failure && failure->cancelled && failure->description == transferCancelled;
        });
    };

    const auto lines = std::make_shared<Seen>();
    const TransferId running = stream("/lines", lines);
    ASSERT_TRUE(testing::waitUntil([&] {
        std::lock_guard lock(lines->mutex);
        return lines->pieces.size() >= 24;
    }));
    {
        std::lock_guard lock(lines->mutex);
        EXPECT_EQ(lines->completions, 0) << "the answer is still going";
        EXPECT_EQ(lines->pieces.substr(0, 24), "{\"n\":1}\n{\"n\":1}\n{\"n\":1}\n");
    }
    session.cancel(running);
    EXPECT_TRUE(cancelledOnce(lines));
    session.cancel(running);  // once ended, a cancel changes nothing
    session.waitForRunningCompletions();
    EXPECT_EQ(lines->completions, 1);

    // Cancelled before the session thread took it: never sent.
    const auto early = std::make_shared<Seen>();
    session.cancel(stream("/lines", early));
    EXPECT_TRUE(cancelledOnce(early));
    EXPECT_TRUE(early->pieces.empty());

    // Outside 2xx the body is kept as usual and nothing is handed over.
    const auto refused = std::make_shared<Seen>();
    stream("/refused", refused);
    ASSERT_TRUE(testing::waitUntil([&] {
        std::lock_guard lock(refused->mutex);
        return refused->completions == 1;
    }));
    const auto* answer = std::get_if<HttpResponse>(&*refused->result);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->status, 401);
    EXPECT_EQ(answer->body, "{\"message\":\"Unauthorized\"}\n");
    EXPECT_TRUE(refused->pieces.empty());
    serving = false;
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

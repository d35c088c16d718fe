// testDelay: the core's delay test of the nodes the page names, read as the
// page shows it, a few nodes at a time; against a controller that answers
// per node as the core does, and against the stand-in core as a real process.
#include "bridge/commands/delay_commands.hpp"
#include "support/bridge_harness.hpp"
#include "support/fake_http_server.hpp"
#include "support/standin_net.hpp"
#include "support/standin_process.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <optional>
#include <thread>

namespace lumox {
namespace {

using lumox::testing::BridgeHarness;
using lumox::testing::FakeHttpServer;
using lumox::testing::resolvedJson;

const std::string probePath = "/delay?timeout=6000&url=http://www.gstatic.com/generate_204";

// A controller that answers GET /version as the core does and each node's
// delay test with the answer set for it (404 for a name it does not know),
// recording the raw request targets.
class PerNodeController {
public:
    struct Answer {
        int status;
        std::string body;
    };

    explicit PerNodeController(std::map<std::string, Answer> answers) : answers_(std::move(answers)) {
        http.server.Get("/version", [](const auto&, auto& response) {
            response.set_content(R"({"meta":true,"version":"v1.19.3"})", "application/json");
        });
        http.server.Get(R"(/proxies/(.+)/delay)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            targets_.push_back(request.target);
            const auto found = answers_.find(request.matches[1]);
            const Answer answer = found == answers_.end() ? Answer{404, R"({"message":"Resource not found"})"} : found->second;
            response.status = answer.status;
            response.set_content(answer.body, "application/json");
        });
        http.start();
    }

    std::vector<std::string> targets() const {
        std::lock_guard lock(mutex_);
        return targets_;
    }

    FakeHttpServer http;

private:
    std::map<std::string, Answer> answers_;
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
};

TEST(TestDelay, ReadsEveryAnswerTheCoreGivesAsTheRowShowsIt) {
    // mihomo hub/route/proxies.go getProxyDelay: 200 {"delay"} on success,
    // 504 "Timeout" past the limit, 503 when the test failed sooner.
    PerNodeController core({
        {"HK 01", {200, R"({"delay":85})"}},
        {"JP/Tokyo 02", {504, R"({"message":"Timeout"})"}},
        {"🇸🇬 SG 03", {503, R"({"message":"An error occurred in the delay test"})"}},
        {"US 04", {200, R"({"delay":0})"}},
        {"DE 05", {200, "not json"}},
    });
    BridgeHarness harness;
    harness.options.ports.controller = core.http.port();
    harness.start();
    const Json args = {Json::array({"HK 01", "JP/Tokyo 02", "🇸🇬 SG 03", "US 04", "DE 05", "Gone", "HK 01", "", 7})};
    const Json answer = resolvedJson(harness.call("1", "testDelay", args), "1");
    EXPECT_EQ(answer, Json::parse(R"([
        {"name":"HK 01","delay":85},
        {"name":"JP/Tokyo 02","delay":0,"failure":"timeout"},
        {"name":"🇸🇬 SG 03","delay":0,"failure":"error"},
        {"name":"US 04","delay":0,"failure":"error"},
        {"name":"DE 05","delay":0,"failure":"error"},
        {"name":"Gone","delay":0,"failure":"error"}
    ])"));
    // Each name is one path segment; the probe is the health check's.
    std::vector<std::string> targets = core.targets();
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{
                           "/proxies/%F0%9F%87%B8%F0%9F%87%AC%20SG%2003" + probePath,
                           "/proxies/DE%2005" + probePath,
                           "/proxies/Gone" + probePath,
                           "/proxies/HK%2001" + probePath,
                           "/proxies/JP%2FTokyo%2002" + probePath,
                           "/proxies/US%2004" + probePath,
                       }));
    EXPECT_EQ(harness.logLinesStartingWith("native.delay."),
              (std::vector<std::string>{"native.delay.start: count=6", "native.delay.done: count=6 ok=1 timeout=1 error=4"}));
}

TEST(TestDelay, NamesOneNodeOrAList) {
    const struct {
        const char* label;
        Json args;
        std::vector<std::string> names;
    } cases[] = {
        {"one name", Json::array({"HK 01"}), {"HK 01"}},
        {"a list", Json::array({Json::array({"HK 01", "JP 02"})}), {"HK 01", "JP 02"}},
        {"repeats and what is no name", Json::array({Json::array({"JP 02", 3, "JP 02", "", nullptr, "HK 01"})}), {"JP 02", "HK 01"}},
        {"no arguments", Json::array(), {}},
        {"an object", Json::array({Json{{"name", "HK 01"}}}), {}},
    };
    for (const auto& each : cases) EXPECT_EQ(delayTestNames(each.args), each.names) << each.label;
}

TEST(TestDelay, IsRejectedWhenNoCoreRuns) {
    BridgeHarness harness;
    harness.options.ports.controller = lumox::testing::unusedPort();
    harness.start();
    EXPECT_EQ(harness.call("1", "testDelay", Json::array({"HK 01"})),
              "window.__nativeBridgeReject && window.__nativeBridgeReject(\"1\", \"mihomo not running\");");
}

// Every test is held until this test answers it: right after the start
// eight are under way, and each answer starts one more until none is left;
// the readings come back in the order of the names, whatever order they
// were answered in.
TEST(TestDelay, TestsEightNodesAtATime) {
    constexpr std::size_t total = 20;
    lumox::testing::TempFolder folder;
    DiagnosticLog log(folder.path() / "native-webview.log");
    std::vector<std::pair<std::string, std::function<void(DelayReading)>>> underWay;
    LatencyTest latency([&](const std::string& name, std::function<void(DelayReading)> done) { underWay.emplace_back(name, std::move(done)); },
                        log);
    std::vector<std::string> names;
    for (std::size_t index = 0; index < total; ++index) names.push_back("node " + std::to_string(index));
    std::optional<std::vector<NodeLatency>> results;
    latency.measure(names, [&](std::vector<NodeLatency> readings) { results = std::move(readings); });
    ASSERT_EQ(underWay.size(), LatencyTest::concurrency);
    std::vector<std::string> started;
    for (const auto& [name, done] : underWay) started.push_back(name);
    for (std::size_t answered = 1; !underWay.empty(); ++answered) {
        // The latest first, so that answers come out of order.
        auto [name, done] = std::move(underWay.back());
        underWay.pop_back();
        DelayReading reading;
        reading.answered = true;
        reading.status = 200;
        reading.delay = static_cast<long long>(std::find(names.begin(), names.end(), name) - names.begin()) + 1;
        const std::size_t before = underWay.size();
        done(reading);
        if (underWay.size() > before) started.push_back(underWay.back().first);
        EXPECT_EQ(underWay.size(), std::min(LatencyTest::concurrency, total - answered)) << answered;
        EXPECT_EQ(results.has_value(), answered == total) << answered;
    }
    EXPECT_EQ(started, names);
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), total);
    for (std::size_t index = 0; index < total; ++index) {
        EXPECT_EQ((*results)[index].name, names[index]);
        EXPECT_EQ((*results)[index].reading.delay, static_cast<long long>(index) + 1);
    }
}

// The stand-in core, started as the client starts it, with nodes that
// answer, refuse and never answer.
TEST(TestDelay, AgainstTheStandInCore) {
    lumox::testing::AcceptingPort working;
    lumox::testing::UnansweredPort silent;
    const std::vector<std::uint16_t> ports = lumox::testing::freeLoopbackPorts(4);
    const std::uint16_t refusing = ports[3];
    BridgeHarness harness;
    harness.options.ports.controller = ports[0];
    harness.start();
    lumox::testing::TempFolder folder;
    const auto config = folder.path() / "config.yaml";
    const auto node = [](const std::string& name, std::uint16_t port) {
        return "  - {name: \"" + name + "\", type: ss, server: 127.0.0.1, port: " + std::to_string(port) +
               ", cipher: aes-128-gcm, password: p}\n";
    };
    lumox::testing::writeText(config, "proxies:\n" + node("HK 01", working.port()) + node("JP 02", refusing) +
                                          node("SG/03", silent.port()) +
                                          "proxy-groups:\n  - {name: Lumox, type: select, proxies: [HK 01, JP 02, SG/03]}\n"
                                          "rules:\n  - MATCH,Lumox\n"
                                          "port: " + std::to_string(ports[1]) + "\nsocks-port: " + std::to_string(ports[2]) +
                                          "\nexternal-controller: 127.0.0.1:" + std::to_string(ports[0]) +
                                          "\nsecret: " + harness.bridge->controllerSecret().value() + "\n");
    lumox::testing::StandinProcess core(lumox::testing::standinLauncher(),
                                        {"-d", folder.path().string(), "-f", config.string()});
    ASSERT_TRUE(lumox::testing::waitUntil(
        [&] {
            std::promise<bool> ready;
            harness.bridge->controller().version().isControllerReady([&](bool answered) { ready.set_value(answered); });
            return lumox::testing::awaited(ready.get_future());
        },
        std::chrono::seconds(20)))
        << core.standardOutput() << core.standardError();

    std::string script;
    harness.bridge->didReceiveScriptMessage(
        "nativeBridge", Json{{"id", "1"}, {"name", "testDelay"}, {"args", {Json::array({"HK 01", "JP 02", "SG/03", "Lumox"})}}}.dump());
    // The silent node takes the whole time-out the core is given.
    harness.mainQueue.runUntil([&] { return !harness.webView->scripts().empty(); }, std::chrono::seconds(20));
    ASSERT_FALSE(harness.webView->scripts().empty());
    const Json answer = resolvedJson(harness.webView->scripts().back(), "1");
    ASSERT_EQ(answer.size(), 4u) << answer.dump();
    EXPECT_EQ(answer[0]["name"], "HK 01");
    EXPECT_GT(answer[0]["delay"].get<int>(), 0);
    EXPECT_FALSE(answer[0].contains("failure"));
    EXPECT_EQ(answer[1], Json::parse(R"({"name":"JP 02","delay":0,"failure":"error"})"));
    EXPECT_EQ(answer[2], Json::parse(R"({"name":"SG/03","delay":0,"failure":"timeout"})"));
    // A group is measured through its current member.
    EXPECT_EQ(answer[3]["name"], "Lumox");
    EXPECT_GT(answer[3]["delay"].get<int>(), 0);
}

}  // namespace
}  // namespace lumox

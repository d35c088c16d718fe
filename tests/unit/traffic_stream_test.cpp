// The traffic the page shows on home: the core's GET /traffic lines read
// into samples, the session's totals pieced together from them, and the
// bridge's stream against the stand-in core as a real process: it runs only
// while the page watches, the window is visible and the user is connected,
// and a core that dies or hangs mid-stream ends it without a hang.
#include "bridge/commands/traffic_commands.hpp"
#include "runtime/session_traffic.hpp"
#include "runtime/traffic_stream.hpp"

#include "support/bridge_harness.hpp"
#include "support/standin_net.hpp"
#include "support/standin_process.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace lumox {
namespace {

using lumox::testing::BridgeHarness;
using lumox::testing::EchoServer;
using lumox::testing::StandinProcess;
using lumox::testing::TcpClient;
using lumox::testing::waitUntil;

TEST(TrafficLineReader, ReadsEveryCompleteLineWhereverThePiecesBreak) {
    const std::string stream =
        "{\"up\":0,\"down\":0}\n"
        "{\"up\":12,\"down\":3400}\n"
        "{\"up\":5,\"down\":6,\"upTotal\":100,\"downTotal\":200}\n";
    const std::vector<TrafficSample> expected = {{0, 0, {}, {}}, {12, 3400, {}, {}}, {5, 6, 100, 200}};
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{19}, stream.size()}) {
        TrafficLineReader reader;
        std::vector<TrafficSample> samples;
        for (std::size_t at = 0; at < stream.size(); at += pieceSize) {
            for (const auto& sample : reader.take(std::string_view(stream).substr(at, pieceSize))) samples.push_back(sample);
        }
        EXPECT_EQ(samples, expected) << "pieces of " << pieceSize;
    }
    // A line not yet ended is kept for the next piece.
    TrafficLineReader reader;
    EXPECT_TRUE(reader.take("{\"up\":1,").empty());
    EXPECT_EQ(reader.take("\"down\":2}\n"), (std::vector<TrafficSample>{{1, 2, {}, {}}}));
}

TEST(TrafficLineReader, DropsLinesThatAreNoTrafficDocument) {
    const char* lines[] = {
        "{\"message\":\"Unauthorized\"}",  // another answer's body
        "{\"up\":-1,\"down\":0}",          // counts are never negative
        "{\"up\":1.5,\"down\":0}",
        "{\"up\":\"1\",\"down\":0}",
        "{\"up\":1}",
        "[1,2]",
        "not json",
        "",
    };
    for (const char* line : lines) EXPECT_EQ(parseTrafficLine(line), std::nullopt) << line;
    // Totals that are no counts are left out; the second still counts.
    EXPECT_EQ(parseTrafficLine("{\"up\":1,\"down\":2,\"upTotal\":\"x\"}"), (TrafficSample{1, 2, {}, {}}));
    // A line that never ends cannot fill the memory; the next one reads.
    TrafficLineReader reader;
    EXPECT_TRUE(reader.take(std::string(10000, 'x')).empty());
    EXPECT_EQ(reader.take("\n{\"up\":3,\"down\":4}\n"), (std::vector<TrafficSample>{{3, 4, {}, {}}}));
}

TEST(SessionTraffic, CountsFromItsBaselineThroughSecondsAndCoreRestarts) {
    struct Step {
        const char* what;
        std::optional<TrafficTotals> core;  // the core's totals observed, or
        TrafficTotals second;               // a second's bytes
        TrafficTotals carried;
    };
    const Step steps[] = {
        {"the first totals are the baseline", TrafficTotals{5000, 9000}, {}, {0, 0}},
        {"a second adds its bytes", std::nullopt, {10, 200}, {10, 200}},
        {"totals count what passed unseen", TrafficTotals{5110, 9700}, {}, {110, 700}},
        {"a restarted core counts from zero", TrafficTotals{40, 60}, {}, {150, 760}},
        {"seconds after it go on", std::nullopt, {1, 2}, {151, 762}},
        {"and its totals include them", TrafficTotals{41, 62}, {}, {151, 762}},
    };
    SessionTraffic session;
    for (const Step& step : steps) {
        if (step.core) session.observeCoreTotals(*step.core);
        else session.addSecond(step.second);
        EXPECT_EQ(session.carried(), step.carried) << step.what;
    }
    session.reset();
    session.addSecond({7, 8});
    EXPECT_EQ(session.carried(), (TrafficTotals{7, 8})) << "without a baseline seconds still count";
    session.observeCoreTotals({100, 100});
    EXPECT_EQ(session.carried(), (TrafficTotals{7, 8})) << "totals after a reset are a new baseline";
}

TEST(TrafficEvent, TellsThePageTheSpeedsAndTheSessionTotals) {
    EXPECT_EQ(trafficEventScript({12, 3400, {56, 7800}}),
              "window.dispatchEvent(new CustomEvent(\"lumox-traffic\",{detail:"
              "{\"down\":3400,\"sessionDown\":7800,\"sessionUp\":56,\"up\":12}}))");
}

// A bridge whose controller is the stand-in core, run by the test on ports of
// its own with the bridge's secret, so that the test can kill it, stop it
// and start another in its place.
class TrafficStreamTest : public ::testing::Test {
protected:
    TrafficStreamTest() {
        harness.options.ports = {ports[0], ports[1], ports[2]};
        harness.addFakeTool("gsettings");
        harness.start();
    }
    ~TrafficStreamTest() override {
        if (harness.bridge) harness.bridge->shutdown();
    }

    void startCore() {
        const auto folder = harness.home.path() / "core";
        std::filesystem::create_directories(folder);
        const auto file = folder / "config.yaml";
        lumox::testing::writeText(file, "port: " + std::to_string(ports[0]) + "\nsocks-port: " + std::to_string(ports[1]) +
                                            "\nexternal-controller: 127.0.0.1:" + std::to_string(ports[2]) +
                                            "\nsecret: " + harness.bridge->controllerSecret().value() + "\nmode: rule\n");
        core = std::make_unique<StandinProcess>(lumox::testing::standinLauncher(),
                                                std::vector<std::string>{"-d", folder.string(), "-f", file.string()});
        std::promise<bool> ready;
        harness.bridge->controller().version().waitForController(20000, [&](bool ok) { ready.set_value(ok); });
        ASSERT_TRUE(lumox::testing::awaited(ready.get_future(), std::chrono::seconds(30))) << core->standardOutput();
    }

    void connect(bool on) {
        harness.bridge->systemProxy().requestSystemProxy(on, "test");
        harness.bridge->systemProxy().drain();
    }

    // The page's "lumox-traffic" events so far, as their detail objects.
    std::vector<Json> events() const {
        const std::string head = "window.dispatchEvent(new CustomEvent(\"lumox-traffic\",{detail:";
        std::vector<Json> details;
        for (const auto& script : harness.webView->scripts()) {
            if (script.starts_with(head)) details.push_back(Json::parse(script.substr(head.size(), script.size() - head.size() - 3)));
        }
        return details;
    }
    // Runs the main queue (which hands the events to the page) until `done`.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        return harness.mainQueue.runUntil(done, limit);
    }
    bool streaming() { return harness.bridge->trafficMeter().isStreaming(); }
    // Waits for the stream to open and send its first line: the seconds
    // after it count for the session (the first one went into the totals
    // read at the opening).
    bool streamingWithALine() {
        const std::size_t before = events().size();
        return waitUntil([&] { return streaming(); }, std::chrono::seconds(20)) &&
               runUntil([&] { return events().size() > before; });
    }
    // Sends `size` bytes through the core's HTTP proxy to an echo server and
    // reads them back: that many up, that many down.
    void relay(std::size_t size) {
        TcpClient tunnel(static_cast<std::uint16_t>(ports[0]));
        const std::string destination = "127.0.0.1:" + std::to_string(echo.port());
        ASSERT_TRUE(tunnel.send("CONNECT " + destination + " HTTP/1.1\r\nHost: " + destination + "\r\n\r\n"));
        const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
        ASSERT_EQ(tunnel.receive(established.size()), established);
        const std::string payload(size, 'x');
        ASSERT_TRUE(tunnel.send(payload));
        ASSERT_EQ(tunnel.receive(payload.size()), payload);
    }
    std::vector<std::string> trafficLines() const { return harness.logLinesStartingWith("native.traffic."); }

    const std::vector<std::uint16_t> freePorts = lumox::testing::freeLoopbackPorts(3);
    const std::vector<int> ports{freePorts[0], freePorts[1], freePorts[2]};
    BridgeHarness harness;
    EchoServer echo;
    std::unique_ptr<StandinProcess> core;
};

TEST_F(TrafficStreamTest, StreamsOnlyWhileWatchedVisibleAndConnected) {
    startCore();
    // Watching alone, or connected alone, opens nothing.
    EXPECT_EQ(lumox::testing::resolvedJson(harness.call("1", "watchTraffic", Json::array({true})), "1"), true);
    EXPECT_FALSE(streaming());
    connect(true);
    ASSERT_TRUE(streamingWithALine());

    // Bytes through the core reach the page as speeds and session totals.
    relay(4000);
    ASSERT_TRUE(runUntil([&] {
        const auto all = events();
        return !all.empty() && all.back()["sessionUp"] == 4000 && all.back()["sessionDown"] == 4000;
    })) << (events().empty() ? "no event" : events().back().dump());
    std::uint64_t up = 0;
    for (const auto& event : events()) up += event["up"].get<std::uint64_t>();
    EXPECT_EQ(up, 4000u) << "the speeds add up to the session's bytes";

    // Hidden, the stream closes and no event comes; shown again, it opens.
    harness.bridge->setWindowVisible(false);
    EXPECT_FALSE(streaming());
    harness.bridge->setWindowVisible(true);
    ASSERT_TRUE(streamingWithALine());
    // The page stops watching (home left or hidden).
    harness.call("2", "watchTraffic", Json::array({false}));
    EXPECT_FALSE(streaming());
    // What passed while nobody watched still counts for the session.
    relay(1000);
    harness.call("3", "watchTraffic", Json::array({true}));
    ASSERT_TRUE(streamingWithALine());
    EXPECT_EQ(events().back()["sessionUp"], 5000) << events().back().dump();
    relay(10);
    ASSERT_TRUE(runUntil([&] { return events().back()["sessionUp"] == 5010; })) << events().back().dump();

    // A disconnect closes it; the next connect is a new session from zero.
    connect(false);
    EXPECT_FALSE(streaming());
    connect(true);
    ASSERT_TRUE(streamingWithALine());
    EXPECT_EQ(events().back()["sessionUp"], 0) << events().back().dump();
    relay(300);
    ASSERT_TRUE(runUntil([&] { return events().back()["sessionUp"] == 300; })) << events().back().dump();

    EXPECT_EQ(trafficLines(), (std::vector<std::string>{
                                  "native.traffic.open", "native.traffic.stop: hidden", "native.traffic.open",
                                  "native.traffic.stop: page", "native.traffic.open", "native.traffic.stop: disconnected",
                                  "native.traffic.open"}));
    harness.bridge->shutdown();
    EXPECT_FALSE(streaming());
    EXPECT_EQ(trafficLines().back(), "native.traffic.stop: shutdown");
}

TEST_F(TrafficStreamTest, ACoreThatDiesMidStreamEndsItAndTheNextCoreIsStreamedAgain) {
    startCore();
    harness.call("1", "watchTraffic", Json::array({true}));
    connect(true);
    ASSERT_TRUE(streamingWithALine());
    relay(700);
    ASSERT_TRUE(runUntil([&] { return !events().empty() && events().back()["sessionUp"] == 700; }));

    core->signal(SIGKILL);
    ASSERT_TRUE(core->waitForExit(std::chrono::seconds(10)).has_value());
    ASSERT_TRUE(waitUntil([&] { return !harness.logLinesStartingWith("native.traffic.ended: ").empty(); }));
    // While nothing answers the stream is tried again after each pause.
    startCore();
    ASSERT_TRUE(streamingWithALine());
    relay(50);
    // The new core counts from zero; the session goes on.
    ASSERT_TRUE(runUntil([&] { return events().back()["sessionUp"] == 750; })) << events().back().dump();
}

TEST_F(TrafficStreamTest, AHungCoreEndsTheStreamAndShutdownDoesNotWaitForIt) {
    startCore();
    harness.call("1", "watchTraffic", Json::array({true}));
    connect(true);
    ASSERT_TRUE(waitUntil([&] { return streaming(); }));
    core->signal(SIGSTOP);
    // No line for the stall limit: the stream ends as timed out.
    ASSERT_TRUE(waitUntil([&] { return !harness.logLinesStartingWith("native.traffic.ended: ").empty(); },
                          std::chrono::seconds(30)));
    EXPECT_EQ(harness.logLinesStartingWith("native.traffic.ended: ").front().find("imeout") != std::string::npos, true)
        << harness.logLinesStartingWith("native.traffic.ended: ").front();
    // The next try meets the same silence; shutdown ends it at once.
    harness.bridge->trafficMeter().stop();
    EXPECT_FALSE(streaming());
    EXPECT_EQ(trafficLines().back(), "native.traffic.stop: shutdown");
    core->signal(SIGCONT);
}

}  // namespace
}  // namespace lumox

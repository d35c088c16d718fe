// The core's life around the user's connection, end to end through
// lumox-headless and the stand-in core as a real process: a first connect on
// a fresh installation, shutdown while a core starts, a core that dies while
// connected, and a client killed while connected.
#include "config/protected_store.hpp"
#include "lumox/build_settings.hpp"
#include "runtime/core_watch.hpp"
#include "support/answer_scripts.hpp"
#include "support/e2e_host.hpp"
#include "support/standin_net.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

namespace lumox {
namespace {

using lumox::testing::EndToEnd;
using lumox::testing::readText;
using lumox::testing::resolved;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint16_t mixedPort = 33210;

// Whether a CONNECT through the core's mixed port reaches the echo server
// and carries bytes both ways.
bool proxyCarriesTraffic(const lumox::testing::EchoServer& echo) {
    lumox::testing::TcpClient client(mixedPort);
    if (!client.connected()) return false;
    const std::string destination = "127.0.0.1:" + std::to_string(echo.port());
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    if (!client.send("CONNECT " + destination + " HTTP/1.1\r\nHost: " + destination + "\r\n\r\n")) return false;
    if (client.receive(established.size(), 2s) != established) return false;
    return client.send("ping") && client.receive(4, 2s) == "ping";
}

class CoreLifecycle : public EndToEnd {
protected:
    // Subscription stored, HK 01 chosen, connected.
    std::unique_ptr<lumox::testing::HeadlessProcess> connectedHost() {
        auto host = startHost();
        EXPECT_EQ(host->call("c1", "updateConfig", Json::array({subscribeURL()})), lumox::testing::resolved("c1", "true"));
        EXPECT_EQ(host->call("c2", "setProxy", Json::array({"Lumox", "HK 01"})), lumox::testing::resolved("c2", "true"));
        EXPECT_EQ(host->call("c3", "startProxy"), lumox::testing::resolved("c3", "true"));
        return host;
    }
    Json settings() const { return Json::parse(readText(dataFolder() / "lumox-local.json")); }
};

TEST_F(CoreLifecycle, AFirstRunConnectsWithoutChoosingANode) {
    auto host = startHost();
    EXPECT_EQ(host->call("1", "updateConfig", Json::array({subscribeURL()})), resolved("1", "true"));
    // Nothing remembered, and the panel names its main group after its site
    // ("XBoard"), not SELECT: it is the first selector GLOBAL lists.
    EXPECT_EQ(host->call("2", "startProxy"), resolved("2", "true"));
    EXPECT_NE(logText().find("native.proxy.selectorAlias: SELECT->XBoard"), std::string::npos);
    EXPECT_NE(logText().find("native.proxy.health: available=true status=200"), std::string::npos);
    EXPECT_EQ(gsettingsCalls(), std::vector<std::string>{"set org.gnome.system.proxy mode manual"});
    const Json stored = settings();
    EXPECT_EQ(stored["lastSelectedProxyGroup"], "SELECT");
    EXPECT_EQ(stored["lastSelectedProxyName"], "");
    EXPECT_EQ(host->shutdown(), 0);
}

TEST_F(CoreLifecycle, ShutdownWhileACoreStartsLeavesNoCoreAndNoPlainFile) {
    {
        auto host = startHost();
        ASSERT_EQ(host->call("1", "updateConfig", Json::array({subscribeURL()})), resolved("1", "true"));
        ASSERT_EQ(host->shutdown(), 0);
    }
    const std::string dataPath = dataFolder().string();
    constexpr int rounds = 50;
    for (int round = 0; round < rounds; ++round) {
        auto host = startHost();
        // putConfig restarts the core (none runs); shutdown comes 0-800 ms later.
        host->send(Json{{"message", "nativeBridge"}, {"body", {{"id", "p"}, {"name", "putConfig"}, {"args", Json::array()}}}});
        host->send(Json{{"op", "wait"}, {"ms", round * 800 / (rounds - 1)}});
        ASSERT_EQ(host->shutdown(), 0) << "round " << round;
        EXPECT_EQ(lumox::testing::processesMentioning(dataPath), std::vector<pid_t>{}) << "round " << round;
        EXPECT_FALSE(fs::exists(dataFolder() / ".lumox-runtime-config.yaml")) << "round " << round;
        const std::string log = logText();
        const auto complete = log.rfind("native.shutdown.complete");
        ASSERT_NE(complete, std::string::npos);
        EXPECT_EQ(log.find("native.mihomo.started", complete), std::string::npos) << "round " << round;
        if (HasFailure()) break;
    }
}

// Another program holds our HTTP proxy port: our core answers its controller
// but never listens there (the real core only logs the failed listener and
// runs on). The start the subscription brings fails naming the port, and
// that core is not left running.
TEST_F(CoreLifecycle, AProxyPortAnotherProgramHoldsFailsTheStartNamingItAndLeavesNoCore) {
    const lumox::testing::AcceptingPort otherProgram(mixedPort);
    auto host = startHost();
    EXPECT_EQ(host->call("1", "updateConfig", Json::array({subscribeURL()}), 90s),
              lumox::testing::rejected("1", "port 33210 is used by another program"));
    const std::string log = logText();
    EXPECT_NE(log.find("native.mihomo.portTaken: port=33210"), std::string::npos) << log;
    EXPECT_NE(log.find("native.mihomo.start.stop: pid="), std::string::npos) << log;
    EXPECT_EQ(lumox::testing::processesMentioning(dataFolder().string()), std::vector<pid_t>{});
    EXPECT_EQ(gsettingsCalls().size(), 0u);
    EXPECT_EQ(host->shutdown(), 0);
}

TEST_F(CoreLifecycle, AKilledCoreComesBackWithTheSameSelection) {
    lumox::testing::EchoServer echo;
    auto host = connectedHost();
    ASSERT_TRUE(proxyCarriesTraffic(echo));
    const pid_t core = lastStartedCore();
    ASSERT_GT(core, 0);

    const auto killed = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(core, SIGKILL), 0);
    ASSERT_TRUE(host->evaluated(std::string(CoreWatch::coreRestartedScript), 20s));
    while (!proxyCarriesTraffic(echo) && std::chrono::steady_clock::now() - killed < 20s) std::this_thread::sleep_for(10ms);
    const auto restored = std::chrono::steady_clock::now() - killed;
    ASSERT_TRUE(proxyCarriesTraffic(echo));
    std::cout << "core death to proxy working again: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(restored).count() << " ms\n";

    EXPECT_NE(lastStartedCore(), core);
    // The stand-in forgets choices across restarts: HK 01 was selected again.
    const std::string servers = host->call("s", "getServers");
    EXPECT_NE(servers.find(R"("now":"HK 01")"), std::string::npos) << servers;
    EXPECT_EQ(settings()["proxyEnabled"], true);
    // The re-selection applies the wanted proxy again; it was never cleared.
    for (const auto& call : gsettingsCalls()) EXPECT_EQ(call, "set org.gnome.system.proxy mode manual");
    const std::string log = logText();
    EXPECT_NE(log.find("native.mihomo.watch.exit: pid=" + std::to_string(core) + " status=137 connected=true"), std::string::npos);
    EXPECT_NE(log.find("native.mihomo.watch.restored: attempt=1 ms="), std::string::npos);
    EXPECT_EQ(host->shutdown(), 0);
}

TEST_F(CoreLifecycle, AStopWeAskForIsNotADeath) {
    auto host = connectedHost();
    // A TUN change restarts the core: the old one is killed on purpose.
    const std::string answer = host->call("t", "setTun", Json::array({true}));
    EXPECT_TRUE(answer.starts_with(R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("t", {)")) << answer;
    EXPECT_EQ(host->shutdown(), 0);
    const std::string log = logText();
    EXPECT_EQ(log.find("native.mihomo.watch."), std::string::npos) << log;
    EXPECT_EQ(settings()["proxyEnabled"], false);
}

TEST_F(CoreLifecycle, ACoreThatCannotComeBackClearsTheProxyAndTellsThePage) {
    auto host = connectedHost();
    // From now on the stored configuration is one the core refuses at start.
    ProtectedStore(std::string(build_settings::scramblerKeyText), "tester")
        .writeProtectedString("proxies:\n  - {name: A, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: p}\n"
                              "  - {name: A, type: ss, server: 127.0.0.1, port: 2, cipher: aes-128-gcm, password: p}\n",
                              dataFolder() / ".lumox-config.dat");
    const pid_t core = lastStartedCore();
    ASSERT_GT(core, 0);
    ASSERT_EQ(::kill(core, SIGKILL), 0);

    ASSERT_TRUE(host->evaluated(std::string(CoreWatch::coreStoppedScript), 60s));
    EXPECT_EQ(gsettingsCalls(), (std::vector<std::string>{"set org.gnome.system.proxy mode manual",
                                                          "set org.gnome.system.proxy mode none"}));
    EXPECT_EQ(settings()["proxyEnabled"], false);
    const std::string log = logText();
    for (const char* step : {"native.mihomo.watch.restart: attempt=1 delay=500ms", "native.mihomo.watch.restart.failed: attempt=1",
                             "native.mihomo.watch.restart: attempt=2 delay=1000ms", "native.mihomo.watch.restart: attempt=3 delay=2000ms",
                             "native.mihomo.watch.restart.failed: attempt=3", "native.mihomo.watch.giveUp: attempts=3",
                             "native.mihomo.watch.cleared"})
        EXPECT_NE(log.find(step), std::string::npos) << step;
    EXPECT_EQ(log.find("native.mihomo.watch.restart: attempt=4"), std::string::npos);
    EXPECT_EQ(host->shutdown(), 0);
}

TEST_F(CoreLifecycle, AClientKilledWhileConnectedIsRestoredWhenTheNodeWorks) {
    connectedHost()->kill();
    EXPECT_EQ(settings()["proxyEnabled"], true);
    auto host = startHost();
    host->send(Json{{"op", "restore"}});
    ASSERT_TRUE(waitForLog("native.proxy.restore.ok"));
    EXPECT_EQ(gsettingsCalls().back(), "set org.gnome.system.proxy mode manual");
    EXPECT_EQ(settings()["proxyEnabled"], true);
    EXPECT_EQ(host->shutdown(), 0);
}

TEST_F(CoreLifecycle, AClientKilledWhileConnectedIsClearedWhenTheNodeIsGone) {
    connectedHost()->kill();
    stopLiveNode();
    auto host = startHost();
    host->send(Json{{"op", "restore"}});
    ASSERT_TRUE(waitForLog("native.proxy.restore.unavailable"));
    EXPECT_EQ(gsettingsCalls().back(), "set org.gnome.system.proxy mode none");
    EXPECT_EQ(settings()["proxyEnabled"], false);
    EXPECT_EQ(host->shutdown(), 0);
}

}  // namespace
}  // namespace lumox

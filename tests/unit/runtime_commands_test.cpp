// getServers, the node health check, TUN mode and the start-up restore,
// through the bridge, against a controller that answers like the core.
#include "support/bridge_harness.hpp"
#include "support/fake_core_controller.hpp"
#include "support/fake_http_server.hpp"
#include "support/file_size_limit.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <future>

namespace lumox {
namespace {

using lumox::testing::awaited;
using lumox::testing::waitUntil;
using lumox::testing::BridgeHarness;
using lumox::testing::fastTimings;
using lumox::testing::FakeCoreController;
using lumox::testing::readText;
using lumox::testing::writeText;

using lumox::testing::resolvedJson;

const char* resolvePrefix = "window.__nativeBridgeResolve && window.__nativeBridgeResolve(";

class RuntimeCommandsTest : public ::testing::Test {
protected:
    RuntimeCommandsTest() : core({{"Lumox", {"自动选择", "HK 01", "JP 02"}}, {"自动选择", {"HK 01", "JP 02"}}}) {
        core.start();
        harness.options.ports.controller = core.port();
        harness.options.timings = fastTimings;
    }
    std::vector<std::string> linesStartingWith(const std::string& prefix) const { return harness.logLinesStartingWith(prefix); }
    bool check() {
        std::promise<bool> result;
        harness.bridge->healthCheck().checkSelectedProxyConnectivity([&](bool ok) { result.set_value(ok); });
        return awaited(result.get_future());
    }

    FakeCoreController core;
    BridgeHarness harness;
};

TEST_F(RuntimeCommandsTest, GetServersShapesTheMapForTheFrontEnd) {
    harness.start();
    const Json servers = resolvedJson(harness.call("1", "getServers"), "1");
    ASSERT_TRUE(servers.is_object());
    EXPECT_FALSE(servers.contains("DIRECT"));
    EXPECT_EQ(servers["Lumox"]["all"], Json({"HK 01", "JP 02"}));
    EXPECT_EQ(servers["Lumox"]["now"], "HK 01");  // was the hidden automatic group
    EXPECT_EQ(servers["SELECT"]["name"], "SELECT");
    EXPECT_EQ(servers["SELECT"]["all"], servers["Lumox"]["all"]);
    EXPECT_EQ(linesStartingWith("native.getServers."),
              (std::vector<std::string>{"native.getServers.alias: SELECT->Lumox",
                                        "native.getServers.ok: count=" + std::to_string(servers.size()) + " selectors=3"}));
}

TEST_F(RuntimeCommandsTest, GetServersResolvesFalseWhenTheCoreIsDown) {
    harness.options.ports.controller = lumox::testing::unusedPort();
    harness.start();
    EXPECT_EQ(harness.call("1", "getServers"), std::string(resolvePrefix) + "\"1\", false);");
    const auto errors = linesStartingWith("native.getServers.error: ");
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(RuntimeCommandsTest, HealthCheckNeedsA2xxAnswerWithADelay) {
    harness.start();
    harness.bridge->selection().loadRemembered("", "HK 01");
    struct Case {
        int status;
        const char* body;
        bool available;
        const char* line;
    };
    const Case cases[] = {
        {200, R"({"delay":85})", true, "native.proxy.health: available=true status=200 delay=85 node=HK 01"},
        {200, R"({"delay":0})", false, "native.proxy.health: available=false status=200 delay=0 node=HK 01"},
        {503, R"({"delay":85})", false, "native.proxy.health: available=false status=503 delay=85 node=HK 01"},
        {504, R"({"message":"Timeout"})", false, "native.proxy.health: available=false status=504 delay=0 node=HK 01"},
    };
    for (const auto& c : cases) {
        core.setDelayAnswer(c.status, c.body);
        EXPECT_EQ(check(), c.available) << c.body;
        EXPECT_EQ(harness.logLines().back(), c.line);
    }
    // No group remembered and no SELECT in the core: the group the page shows
    // as SELECT is measured.
    const auto request = core.requests().back();
    EXPECT_EQ(request.target, "/proxies/Lumox/delay?timeout=6000&url=http://www.gstatic.com/generate_204");
    EXPECT_EQ(request.authorization, "Bearer " + harness.bridge->controllerSecret().value());
}

TEST(RuntimeCommandsHealthCheck, MeasuresTheCoresOwnSelectGroup) {
    FakeCoreController core({{"SELECT", {"HK 01"}}, {"Lumox", {"HK 01"}}});
    core.start();
    BridgeHarness harness;
    harness.options.ports.controller = core.port();
    harness.start();
    std::promise<bool> result;
    harness.bridge->healthCheck().checkSelectedProxyConnectivity([&](bool ok) { result.set_value(ok); });
    EXPECT_TRUE(result.get_future().get());
    EXPECT_TRUE(core.requests().back().target.starts_with("/proxies/SELECT/delay?")) << core.requests().back().target;
}

TEST_F(RuntimeCommandsTest, HealthCheckWithTheControllerDownIsUnavailable) {
    harness.options.ports.controller = lumox::testing::unusedPort();
    harness.start();
    EXPECT_FALSE(check());
    EXPECT_EQ(harness.logLines().back(), "native.proxy.health: available=false status=0 delay=0 node=");
}

TEST_F(RuntimeCommandsTest, SetTunWithoutASubscriptionOnlyStoresTheSetting) {
    harness.start();
    const Json settings = resolvedJson(harness.call("1", "setTun", Json::array({"on"})), "1");
    EXPECT_EQ(settings["tun"], true);
    EXPECT_TRUE(harness.bridge->settings().readTunSetting());
    EXPECT_TRUE(linesStartingWith("native.tun.set: ").empty());
}

TEST_F(RuntimeCommandsTest, SetTunThatCannotWriteTheConfigurationKeepsTheOldSetting) {
    harness.start();
    std::string subscription = "proxies:\n";
    for (int i = 0; i < 200; ++i)
        subscription += "  - {name: 'HK " + std::to_string(i) + "', type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: p}\n";
    harness.bridge->protectedStore().writeProtectedString(subscription, harness.bridge->paths().protectedRawConfigPath);
    std::string answer;
    {
        // Room for the settings file, not for the runtime configuration.
        lumox::testing::FileSizeLimit full(4096);
        answer = harness.call("1", "setTun", Json::array({true}));
    }
    const std::string prefix = "window.__nativeBridgeReject && window.__nativeBridgeReject(\"1\", ";
    EXPECT_TRUE(answer.starts_with(prefix)) << answer;
    EXPECT_NE(answer.find("File too large"), std::string::npos) << answer;
    EXPECT_FALSE(harness.bridge->settings().readTunSetting());
    EXPECT_TRUE(linesStartingWith("native.tun.set: ").empty());
}

TEST_F(RuntimeCommandsTest, RestoreWithoutACoreChangesNothing) {
    harness.options.ports.controller = lumox::testing::unusedPort();
    writeText(harness.platform.appSupport / "lumox-local.json", R"({"proxyEnabled": true})");
    harness.start();
    harness.bridge->restoreProxyIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return !linesStartingWith("native.proxy.restore.noController").empty(); }, std::chrono::milliseconds(3000)));
    EXPECT_EQ(linesStartingWith("native.proxy.restore."),
              (std::vector<std::string>{"native.proxy.restore.start", "native.proxy.restore.noController"}));
    EXPECT_TRUE(harness.bridge->isSystemProxyDesired());
}

TEST_F(RuntimeCommandsTest, RestoreClearsTheProxyWhenTheNodeFails) {
    writeText(harness.platform.appSupport / "lumox-local.json",
              R"({"proxyEnabled": true, "lastSelectedProxyGroup": "Lumox", "lastSelectedProxyName": "JP 02"})");
    core.setDelayAnswer(504, R"({"message":"Timeout"})");
    harness.start();
    harness.bridge->restoreProxyIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return !linesStartingWith("native.proxy.restore.unavailable").empty(); }, std::chrono::milliseconds(5000)));
    EXPECT_EQ(core.now("Lumox"), "JP 02");
    EXPECT_FALSE(harness.bridge->isSystemProxyDesired());
    EXPECT_EQ(Json::parse(readText(harness.bridge->paths().settingsPath))["proxyEnabled"], false);
    // Re-selecting the node re-applies the wanted proxy first; the failed
    // check then clears it.
    EXPECT_EQ(linesStartingWith("native.systemProxy.applied: "),
              (std::vector<std::string>{"native.systemProxy.applied: setProxy enabled=true revision=1",
                                        "native.systemProxy.applied: startup.unavailable enabled=false revision=2"}));
}

TEST_F(RuntimeCommandsTest, RestoreKeepsTheProxyWhenTheNodeWorks) {
    writeText(harness.platform.appSupport / "lumox-local.json", R"({"proxyEnabled": true, "lastSelectedProxyName": "HK 01"})");
    harness.start();
    harness.bridge->restoreProxyIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return !linesStartingWith("native.proxy.restore.ok").empty(); }, std::chrono::milliseconds(5000)));
    EXPECT_TRUE(harness.bridge->isSystemProxyDesired());
    EXPECT_EQ(linesStartingWith("native.proxy.restore.ok").size(), 1u);
}

TEST_F(RuntimeCommandsTest, RestoreDoesNothingWhenTheProxyWasNotSet) {
    harness.start();
    harness.bridge->restoreProxyIfNeeded();
    EXPECT_TRUE(harness.logLines().empty());
}

}  // namespace
}  // namespace lumox

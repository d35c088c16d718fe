// The configuration commands, the mode change and the connect flow through
// the bridge, against a core-like controller and a local subscription server.
#include "support/answer_scripts.hpp"
#include "support/bridge_harness.hpp"
#include "support/fake_core_controller.hpp"
#include "support/fake_http_server.hpp"
#include "support/file_size_limit.hpp"
#include "support/oversized_bodies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace lumox {
namespace {

using lumox::testing::BridgeHarness;
using lumox::testing::fastTimings;
using lumox::testing::FakeCoreController;
using lumox::testing::FakeHttpServer;
using lumox::testing::rejected;
using lumox::testing::resolved;
using lumox::testing::readText;
using lumox::testing::writeText;

const std::string subscription =
    "proxies:\n"
    "    - { name: 'HK 01', type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: p }\n"
    "proxy-groups:\n"
    "    - { name: Lumox, type: select, proxies: ['HK 01'] }\n"
    "rules:\n"
    "    - MATCH,Lumox\n";

class ConfigCommandsTest : public ::testing::Test {
protected:
    ConfigCommandsTest() : core({{"Lumox", {"HK 01", "JP 02"}}}) {
        core.start();
        panel.server.Get("/sub", [](const auto& request, auto& response) {
            response.set_content(request.get_header_value("User-Agent") == "clash.meta" ? subscription : "wrong agent",
                                 "text/yaml");
        });
        panel.server.Get("/missing", [](const auto&, auto& response) { response.status = 404; });
        panel.server.Get("/empty", [](const auto&, auto& response) { response.status = 200; });
        panel.server.Get("/other", [](const auto&, auto& response) {
            response.set_content("proxies:\n    - { name: A, type: ss, server: 127.0.0.1, port: 2, cipher: c, password: p }\n",
                                 "text/yaml");
        });

        panel.start();
        harness.options.ports.controller = core.port();
        harness.options.timings = fastTimings;
    }
    const DataPaths& paths() { return harness.bridge->paths(); }
    std::vector<std::string> linesStartingWith(const std::string& prefix) const { return harness.logLinesStartingWith(prefix); }
    std::vector<std::string> coreTargets() const {
        std::vector<std::string> targets;
        for (const auto& request : core.requests()) targets.push_back(request.method + " " + request.target);
        return targets;
    }

    FakeCoreController core;
    FakeHttpServer panel;
    BridgeHarness harness;
};

TEST_F(ConfigCommandsTest, GetConfigReportsPortsStateAndTheChosenNode) {
    harness.start();
    const Json payload = lumox::testing::resolvedJson(harness.call("1", "getConfig"), "1");
    EXPECT_EQ(payload, (Json{{"httpProxyPort", 33210}, {"socks5ProxyPort", 33211}, {"localApiPort", core.port()},
                             {"localApiUrl", "http://127.0.0.1:" + std::to_string(core.port())}, {"platform", "linux"},
                             {"mode", "rule"}, {"autoLaunch", false}, {"proxyEnabled", false}}));
    harness.bridge->selection().loadRemembered("Lumox", " JP 02\n");
    const Json chosen = lumox::testing::resolvedJson(harness.call("2", "getConfig"), "2");
    for (const char* key : {"nodeName", "proxyName", "currentProxyName", "selectedProxy", "currentNode"})
        EXPECT_EQ(chosen[key], "JP 02") << key;
}

TEST_F(ConfigCommandsTest, ADownloadIsStoredRebuiltRunAndReselectedBeforeTheAnswer) {
    writeText(harness.platform.appSupport / "lumox-local.json",
              R"({"lastSelectedProxyGroup": "Lumox", "lastSelectedProxyName": "JP 02"})");
    harness.start();
    EXPECT_EQ(harness.call("1", "updateConfig", Json::array({panel.base() + "/sub"})), resolved("1", "true"));
    EXPECT_EQ(harness.bridge->protectedStore().readProtectedData(paths().protectedRawConfigPath), subscription);
    const std::string config = harness.bridge->protectedStore().readProtectedData(paths().protectedConfigPath);
    EXPECT_NE(config.find("- AND,((NETWORK,UDP),(DST-PORT,443)),REJECT"), std::string::npos);
    EXPECT_EQ(core.now("Lumox"), "JP 02");
    const auto targets = coreTargets();
    EXPECT_NE(std::find(targets.begin(), targets.end(), "PUT /configs?force=true"), targets.end());
}

TEST_F(ConfigCommandsTest, FailedDownloadsLeaveTheStoredFilesUntouched) {
    harness.start();
    harness.bridge->protectedStore().writeProtectedString("old", paths().protectedRawConfigPath);
    EXPECT_EQ(harness.call("1", "updateConfig", Json::array({panel.base() + "/missing"})), rejected("1", "subscribe HTTP 404"));
    EXPECT_EQ(harness.call("2", "updateConfig", Json::array({panel.base() + "/empty"})), rejected("2", "subscribe HTTP 200"));
    EXPECT_EQ(harness.bridge->protectedStore().readProtectedData(paths().protectedRawConfigPath), "old");
    EXPECT_FALSE(std::filesystem::exists(paths().protectedConfigPath));
}

// A downloaded subscription replaces the stored one only once it runs: one
// the core refuses leaves the previous subscription and configuration in
// force, byte for byte, and the page hears the core's reason.
TEST_F(ConfigCommandsTest, ADownloadTheCoreRefusesPutsThePreviousFilesBack) {
    harness.start();
    ASSERT_EQ(harness.call("1", "updateConfig", Json::array({panel.base() + "/sub"})), resolved("1", "true"));
    const auto stored = [&] {
        return std::make_pair(readText(paths().protectedRawConfigPath), readText(paths().protectedConfigPath));
    };
    const auto before = stored();
    core.setReloadAnswer(400, R"({"message":"proxy A is the duplicate name"})" "\n");
    EXPECT_EQ(harness.call("2", "updateConfig", Json::array({panel.base() + "/other"})),
              rejected("2", "mihomo refused the configuration: proxy A is the duplicate name"));
    EXPECT_TRUE(stored() == before);
    EXPECT_EQ(linesStartingWith("native.subscription.restored: "),
              std::vector<std::string>{"native.subscription.restored: mihomo refused the configuration: proxy A is the duplicate name"});
}

// The same when building the configuration fails: here its file cannot be
// written (a folder stands at its path).
TEST_F(ConfigCommandsTest, ADownloadWhoseConfigurationCannotBeBuiltPutsThePreviousSubscriptionBack) {
    harness.start();
    harness.bridge->protectedStore().writeProtectedString("old", paths().protectedRawConfigPath);
    const std::string before = readText(paths().protectedRawConfigPath);
    std::filesystem::create_directory(paths().protectedConfigPath);
    const std::string answer = harness.call("1", "updateConfig", Json::array({panel.base() + "/sub"}));
    EXPECT_TRUE(answer.starts_with(R"(window.__nativeBridgeReject && window.__nativeBridgeReject("1", ")")) << answer;
    EXPECT_TRUE(readText(paths().protectedRawConfigPath) == before);
    EXPECT_TRUE(core.requests().empty());
}

TEST_F(ConfigCommandsTest, DownloadsPastTheCapAreCutOffAndNothingIsStored) {
    // Past the 32 MiB cap: a plain body and a gzip bomb (256 MiB of zeros).
    lumox::testing::serveStreamedBody(panel.server, "/huge", 40u << 20);
    lumox::testing::serveGzipBomb(panel.server, "/bomb", 256u << 20);
    harness.start();
    harness.bridge->protectedStore().writeProtectedString("old", paths().protectedRawConfigPath);
    EXPECT_EQ(harness.call("1", "updateConfig", Json::array({panel.base() + "/huge"})), rejected("1", "response too large"));
    EXPECT_EQ(harness.call("2", "updateConfig", Json::array({panel.base() + "/bomb"})), rejected("2", "response too large"));
    // Compared, not shown: a failure would print the whole stored body.
    EXPECT_TRUE(harness.bridge->protectedStore().readProtectedData(paths().protectedRawConfigPath) == "old");
    EXPECT_FALSE(std::filesystem::exists(paths().protectedConfigPath));
    RecordProperty("peak_rss_mib", std::to_string(lumox::testing::peakResidentBytes() >> 20));
}

TEST_F(ConfigCommandsTest, UpdateConfigRoutesByItsArgument) {
    harness.start();
    EXPECT_EQ(harness.call("1", "updateConfig", Json::array({Json::object()})), resolved("1", "true"));
    EXPECT_TRUE(core.requests().empty());
    EXPECT_EQ(harness.call("2", "updateConfig", Json::array({""})), rejected("2", "missing subscribe URL"));
    EXPECT_EQ(harness.call("3", "updateConfig", Json::array({5})), rejected("3", "missing subscribe URL"));
    EXPECT_EQ(harness.call("4", "updateConfig", Json::array({"global"})), resolved("4", "true"));
    EXPECT_EQ(harness.bridge->settings().readModeSetting(), "global");
    EXPECT_EQ(linesStartingWith("native.connections.closed").size(), 1u);  // closed after the change
}

TEST_F(ConfigCommandsTest, ModeChangesAreSavedCanonicalAndSentAsPatch) {
    harness.start();
    EXPECT_EQ(harness.call("1", "putConfig", Json::array({Json{{"mode", "ルール"}}})), resolved("1", "true"));
    EXPECT_EQ(harness.bridge->settings().readModeSetting(), "rule");
    const auto requests = core.requests();
    auto patch = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "PATCH"; });
    ASSERT_NE(patch, requests.end());
    EXPECT_EQ(patch->body, R"({"mode":"rule"})");
    EXPECT_EQ(linesStartingWith("native.mode.set: "), std::vector<std::string>{"native.mode.set: rule"});

    // An unknown word is sent unchanged and saves nothing.
    EXPECT_EQ(harness.call("2", "updateConfig", Json::array({Json{{"mode", "sideways"}}})), resolved("2", "true"));
    EXPECT_EQ(harness.bridge->settings().readModeSetting(), "rule");
}

TEST_F(ConfigCommandsTest, ModeChangeTheCoreRefusesIsRejected) {
    core.setConfigPatchAnswer(400, R"({"message":"Body invalid"})");
    harness.start();
    EXPECT_EQ(harness.call("1", "updateConfig", Json::array({Json{{"mode", "sideways"}}})), rejected("1", "Body invalid"));
    EXPECT_EQ(linesStartingWith("native.config.update.error: "),
              std::vector<std::string>{"native.config.update.error: Body invalid"});
}

TEST_F(ConfigCommandsTest, ModeChangeWithoutACoreIsRejected) {
    harness.options.ports.controller = lumox::testing::unusedPort();
    harness.start();
    EXPECT_EQ(harness.call("1", "updateConfig", Json::array({"direct"})), rejected("1", "mihomo not running"));
    EXPECT_EQ(harness.bridge->settings().readModeSetting(), "direct");
}

TEST_F(ConfigCommandsTest, WriteConfigRoutesModesNodesAndRuns) {
    harness.start();
    EXPECT_EQ(harness.call("1", "writeConfig", Json::array({Json{{"mode", "direct"}, {"name", "JP 02"}}})), resolved("1", "true"));
    EXPECT_EQ(harness.bridge->settings().readModeSetting(), "direct");
    EXPECT_EQ(core.now("Lumox"), "HK 01");
    EXPECT_EQ(harness.call("2", "writeConfig", Json::array({Json{{"name", "JP 02"}}})), resolved("2", "true"));
    EXPECT_EQ(core.now("Lumox"), "JP 02");
    EXPECT_EQ(harness.call("3", "writeConfig", Json::array({"HK 01"})), resolved("3", "true"));
    EXPECT_EQ(core.now("Lumox"), "HK 01");
    // Nothing stored: running the configuration starts nothing.
    EXPECT_EQ(harness.call("4", "writeConfig", Json::array()), resolved("4", "true"));
    EXPECT_EQ(harness.call("5", "putConfig", Json::array({Json::object()})), resolved("5", "true"));
}

TEST_F(ConfigCommandsTest, ConnectAndDisconnectFollowTheirTable) {
    harness.start();
    // No configuration and no node: the check finds nothing.
    core.setDelayAnswer(504, R"({"message":"Timeout"})");
    EXPECT_EQ(harness.call("1", "startProxy"), rejected("1", "NODE_UNAVAILABLE"));
    EXPECT_EQ(linesStartingWith("native.startProxy."), std::vector<std::string>{"native.startProxy.unavailable: "});
    EXPECT_FALSE(harness.bridge->isSystemProxyDesired());

    core.setDelayAnswer(200, R"({"delay":42})");
    EXPECT_EQ(harness.call("2", "startProxy"), resolved("2", "true"));
    EXPECT_TRUE(harness.bridge->isSystemProxyDesired());
    EXPECT_EQ(Json::parse(readText(paths().settingsPath))["proxyEnabled"], true);
    EXPECT_EQ(harness.call("3", "startProxy"), resolved("3", "true"));
    EXPECT_EQ(linesStartingWith("native.startProxy.skip: "),
              std::vector<std::string>{"native.startProxy.skip: already enabled"});

    EXPECT_EQ(harness.call("4", "closeProxy"), resolved("4", "true"));
    EXPECT_FALSE(harness.bridge->isSystemProxyDesired());
    EXPECT_EQ(harness.call("5", "stopProxy"), resolved("5", "true"));
    EXPECT_EQ(linesStartingWith("native.stopProxy."),
              (std::vector<std::string>{"native.stopProxy.ok", "native.stopProxy.skip: already disabled"}));
    EXPECT_EQ(Json::parse(readText(paths().settingsPath))["proxyEnabled"], false);
}

// On linux the desktops' own proxy settings are the system proxy: a connect
// and a disconnect change GNOME's through gsettings (no settings store in a
// test program) and never run the sysproxy tool, even with one in the core's
// folder.
TEST_F(ConfigCommandsTest, OnLinuxConnectAndDisconnectChangeTheDesktopProxyAndNeverRunSysproxy) {
    harness.addFakeTool("gsettings", "[ \"$1\" = list-schemas ] && printf 'org.gnome.system.proxy\\n'\nexit 0");
    std::filesystem::create_directories(harness.platform.libs);
    const auto sysproxyCalls = harness.toolsFolder() / "sysproxy.calls";
    writeText(harness.platform.libs / "sysproxy", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + sysproxyCalls.string() + "'\n");
    std::filesystem::permissions(harness.platform.libs / "sysproxy", std::filesystem::perms::owner_all);
    harness.start();
    core.setDelayAnswer(200, R"({"delay":42})");

    EXPECT_EQ(harness.call("1", "startProxy"), resolved("1", "true"));
    EXPECT_EQ(harness.call("2", "stopProxy"), resolved("2", "true"));

    EXPECT_FALSE(std::filesystem::exists(sysproxyCalls));
    EXPECT_EQ(linesStartingWith("native.sysproxy."), std::vector<std::string>{});
    EXPECT_EQ(linesStartingWith("native.desktopProxy."),
              (std::vector<std::string>{"native.desktopProxy.enable: GNOME=true", "native.desktopProxy.disable: GNOME=true"}));
    const auto gsettings = harness.toolCalls("gsettings");
    ASSERT_FALSE(gsettings.empty());
    EXPECT_EQ(std::count(gsettings.begin(), gsettings.end(), "set org.gnome.system.proxy mode manual"), 1);
    EXPECT_EQ(gsettings.back(), "set org.gnome.system.proxy mode none");
}

TEST_F(ConfigCommandsTest, ConnectThatCannotStartTheCoreIsRejected) {
    harness.options.ports.controller = lumox::testing::unusedPort();
    harness.options.timings = {300, 300, std::chrono::milliseconds(1)};
    harness.start();
    // A launcher that starts no core.
    writeText(harness.platform.libs / "clash", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(harness.platform.libs / "clash", std::filesystem::perms::owner_all);
    harness.bridge->protectedStore().writeProtectedString(subscription, paths().protectedRawConfigPath);
    EXPECT_EQ(harness.call("1", "startProxy"), rejected("1", "mihomo start timeout"));
    EXPECT_EQ(linesStartingWith("native.startProxy."), std::vector<std::string>{"native.startProxy.error: mihomo start timeout"});
}

TEST_F(ConfigCommandsTest, WithoutAnyCoreConnectIsRefusedSayingWhereToPutOneAndTheProxyStaysOff) {
    harness.options.ports.controller = lumox::testing::unusedPort();
    // Longer than a call waits for its answer: the refusal must not wait for a controller.
    harness.options.timings.launchWaitMs = 60000;
    harness.options.coreSearchPath = "";
    harness.addFakeTool("gsettings");
    harness.addFakeTool("pkill");
    harness.start();
    harness.bridge->protectedStore().writeProtectedString(subscription, paths().protectedRawConfigPath);
    const std::string reason = "no proxy core installed: put the mihomo binary at " +
                               (harness.platform.appSupport / "core" / "mihomo").string() +
                               " (or start Lumox with --core PATH)";
    for (const char* command : {"startProxy", "putConfig"}) {
        EXPECT_EQ(harness.call("1", command), rejected("1", reason)) << command;
    }
    EXPECT_EQ(harness.call("2", "updateConfig", Json::array({panel.base() + "/sub"})), rejected("2", reason));
    EXPECT_FALSE(harness.bridge->isSystemProxyDesired());
    EXPECT_EQ(Json::parse(readText(paths().settingsPath))["proxyEnabled"], false);
    EXPECT_TRUE(harness.toolCalls("gsettings").empty());
}

}  // namespace
}  // namespace lumox

namespace lumox {
namespace {

TEST_F(ConfigCommandsTest, ModeChangeThatCannotBeSavedWithoutACoreReportsTheWriteError) {
    harness.options.ports.controller = lumox::testing::unusedPort();
    harness.start();
    std::string answer;
    {
        lumox::testing::FileSizeLimit full(16);
        answer = harness.call("1", "updateConfig", Json::array({"global"}));
    }
    EXPECT_TRUE(answer.starts_with("window.__nativeBridgeReject && window.__nativeBridgeReject(\"1\", ")) << answer;
    EXPECT_NE(answer.find("File too large"), std::string::npos) << answer;
    EXPECT_EQ(harness.bridge->settings().readModeSetting(), "rule");
}

}  // namespace
}  // namespace lumox

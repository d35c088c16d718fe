// The product end to end: lumox-headless driving the stand-in core (as a
// real process from the build's resources folder), the stand-in panel, and
// fake desktop tools that record how the system proxy is set.
#include "config/protected_store.hpp"
#include "lumox/build_settings.hpp"
#include "support/answer_scripts.hpp"
#include "support/e2e_host.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace lumox {
namespace {

using lumox::testing::EndToEnd;
using lumox::testing::readText;
using lumox::testing::rejected;
using lumox::testing::resolved;
using lumox::testing::writeText;

namespace fs = std::filesystem;

// Serves as the sign that a core is running: true after an update has started one, false once
// shutdown has stopped it.
bool controllerAnswers() { return lumox::testing::portAnswers(33212); }

// Walks one host through a refused connect, an update, a connect and disconnect, and a dead node.
// The recorded gsettings calls add up over the whole test, so each check covers everything before
// it.
TEST_F(EndToEnd, ConnectAndDisconnectThroughTheRealCore) {
    auto host = startHost();
    // Nothing stored and no core: the health check has nothing to ask.
    EXPECT_EQ(host->call("1", "startProxy"), rejected("1", "NODE_UNAVAILABLE"));

    EXPECT_EQ(host->call("2", "updateConfig", Json::array({subscribeURL()})), resolved("2", "true"));
    // No core ran before the update, so an answer here means the update itself started one.
    EXPECT_TRUE(controllerAnswers());
    EXPECT_EQ(host->call("3", "setProxy", Json::array({"Lumox", "HK 01"})), resolved("3", "true"));

    const std::string servers = host->call("4", "getServers");
    EXPECT_NE(servers.find(R"("now":"HK 01")"), std::string::npos) << servers;
    // The group named "automatic selection" must not reach the page's server list.
    EXPECT_EQ(servers.find("自动选择"), std::string::npos) << servers;

    EXPECT_EQ(host->call("5", "startProxy"), resolved("5", "true"));
    EXPECT_NE(logText().find("native.proxy.health: available=true status=200 delay="), std::string::npos);
    EXPECT_EQ(host->call("6", "startProxy"), resolved("6", "true"));
    EXPECT_EQ(host->call("7", "stopProxy"), resolved("7", "true"));
    EXPECT_EQ(host->call("8", "closeProxy"), resolved("8", "true"));
    // Four commands, two calls: the second startProxy and the closeProxy after stopProxy both
    // resolve without touching the desktop's setting again.
    EXPECT_EQ(gsettingsCalls(), (std::vector<std::string>{"set org.gnome.system.proxy mode manual",
                                                          "set org.gnome.system.proxy mode none"}));

    // A node whose server does not answer fails the check; nothing is set.
    EXPECT_EQ(host->call("9", "setProxy", Json::array({"Lumox", "Dead 02"})), resolved("9", "true"));
    EXPECT_EQ(host->call("10", "startProxy"), rejected("10", "NODE_UNAVAILABLE"));
    EXPECT_EQ(gsettingsCalls().size(), 2u);

    EXPECT_EQ(host->shutdown(), 0);
    EXPECT_FALSE(controllerAnswers());
    EXPECT_FALSE(fs::exists(dataFolder() / ".lumox-runtime-config.yaml"));
    const std::string log = logText();
    // On failure only the log's last 400 characters are shown: a log of 1000 starts at 600. The
    // size test keeps a shorter log from wrapping the unsigned subtraction.
    EXPECT_TRUE(log.ends_with("native.shutdown.complete\n")) << log.substr(log.size() > 400 ? log.size() - 400 : 0);
    EXPECT_EQ(log.find(subscriptionToken), std::string::npos);
}

TEST_F(EndToEnd, RestoreSetsTheProxyAgainAfterARunThatDidNotShutDown) {
    {
        // The inner scope ends this host before the settings are edited and a second host starts
        // on the same data folder.
        auto host = startHost();
        ASSERT_EQ(host->call("1", "updateConfig", Json::array({subscribeURL()})), resolved("1", "true"));
        ASSERT_EQ(host->call("2", "setProxy", Json::array({"Lumox", "HK 01"})), resolved("2", "true"));
        ASSERT_EQ(host->call("3", "startProxy"), resolved("3", "true"));
        ASSERT_EQ(host->shutdown(), 0);
    }
    // A clean shutdown cleared the proxy; a crash would have left the intent.
    const fs::path settingsFile = dataFolder() / "lumox-local.json";
    Json settings = Json::parse(readText(settingsFile));
    EXPECT_EQ(settings["proxyEnabled"], false);
    // Puts back what a killed client would leave: the setting says connected although no client or
    // core runs.
    settings["proxyEnabled"] = true;
    writeText(settingsFile, settings.dump());

    auto host = startHost();
    host->send(Json{{"op", "restore"}});
    // No answer is read for the restore, so its log line is polled for, up to 600 * 50 ms = 30 s.
    // Running out of time ends the loop silently; the check after it reports that.
    for (int i = 0; i < 600 && logText().find("native.proxy.restore.ok") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(logText().find("native.proxy.restore.ok"), std::string::npos);
    EXPECT_EQ(gsettingsCalls().back(), "set org.gnome.system.proxy mode manual");
    EXPECT_EQ(host->shutdown(), 0);
    // A proxy set by a restore is cleared at shutdown just like one set by startProxy.
    EXPECT_EQ(gsettingsCalls().back(), "set org.gnome.system.proxy mode none");
    EXPECT_FALSE(controllerAnswers());
}

// Two ways for a connect to fail before the proxy is set: the configuration cannot be written, or
// the core exits on it. Each runs in a fresh host, after a first run has stored a good
// subscription.
TEST_F(EndToEnd, ConnectReportsAFailedRebuildAndACoreThatNeverAnswers) {
    {
        auto host = startHost();
        ASSERT_EQ(host->call("1", "updateConfig", Json::array({subscribeURL()})), resolved("1", "true"));
        ASSERT_EQ(host->shutdown(), 0);
    }
    // The rebuilt configuration cannot be written: its path is a folder.
    fs::remove(dataFolder() / ".lumox-config.dat");
    fs::create_directory(dataFolder() / ".lumox-config.dat");
    {
        auto host = startHost();
        const std::string answer = host->call("1", "startProxy");
        // Only the start is compared, up to the opening quote of the reason, because the reason's
        // wording is not fixed here.
        EXPECT_TRUE(answer.starts_with(R"(window.__nativeBridgeReject && window.__nativeBridgeReject("1", ")")) << answer;
        EXPECT_NE(logText().find("native.startProxy.error: "), std::string::npos);
        ASSERT_EQ(host->shutdown(), 0);
    }
    // Removes the folder put in the file's place, which fs::remove can do only while it is empty,
    // so that the configuration can be written again.
    fs::remove(dataFolder() / ".lumox-config.dat");
    // A subscription the core refuses (two proxies of one name): it exits at
    // once, its controller never answers, and the page hears why.
    ProtectedStore(std::string(build_settings::scramblerKeyText), "tester")
        .writeProtectedString("proxies:\n  - {name: A, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: p}\n"
                              "  - {name: A, type: ss, server: 127.0.0.1, port: 2, cipher: aes-128-gcm, password: p}\n",
                              dataFolder() / ".lumox-subscribe.dat");
    auto host = startHost();
    EXPECT_EQ(host->call("2", "startProxy", Json::array(), std::chrono::seconds(90)),
              rejected("2", "mihomo exited with status 1: Parse config error: proxy A is the duplicate name"));
    // The space after the 1 keeps a status such as 127 from matching.
    EXPECT_NE(logText().find("native.mihomo.exit: status=1 "), std::string::npos);
    // Covers both failed connects: neither may have touched the system proxy.
    EXPECT_EQ(gsettingsCalls().size(), 0u);
    EXPECT_EQ(host->shutdown(), 0);
}

// The counterpart of a shutdown while connected, which stores proxyEnabled as false and sets the
// mode to none. Without a connect it must do neither.
TEST_F(EndToEnd, ShutdownLeavesTheSettingsAloneWhenTheProxyWasNotSet) {
    auto host = startHost();
    ASSERT_EQ(host->call("1", "getSettings").empty(), false);
    const std::string before = readText(dataFolder() / "lumox-local.json");
    EXPECT_EQ(host->shutdown(), 0);
    // The comparison is byte for byte, so even a rewrite of the same values in another layout
    // would fail.
    EXPECT_EQ(readText(dataFolder() / "lumox-local.json"), before);
    EXPECT_TRUE(gsettingsCalls().empty());
}

}  // namespace
}  // namespace lumox

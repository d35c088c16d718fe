// A subscription the core refuses, end to end through lumox-headless and the
// stand-in core as a real process: the page hears the core's own reason, and
// the subscription and configuration that ran before stay in force, so the
// next start (of the core, or of the app) runs them again.
#include "support/answer_scripts.hpp"
#include "support/e2e_host.hpp"
#include "support/fake_http_server.hpp"

#include <gtest/gtest.h>

#include <optional>

#include <signal.h>

namespace lumox {
namespace {

using lumox::testing::EndToEnd;
using lumox::testing::readText;
using lumox::testing::rejected;
using lumox::testing::resolved;

namespace fs = std::filesystem;

// Two nodes of one name: the sanitiser and the builder leave them, the core
// refuses the whole configuration.
constexpr const char* refusedSubscription =
    "proxies:\n"
    "  - {name: A, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: p}\n"
    "  - {name: A, type: ss, server: 127.0.0.1, port: 2, cipher: aes-128-gcm, password: p}\n"
    "proxy-groups:\n"
    "  - {name: Lumox, type: select, proxies: [A]}\n"
    "rules:\n"
    "  - MATCH,Lumox\n";
constexpr const char* coreReason = "proxy A is the duplicate name";

class RefusedSubscription : public EndToEnd {
protected:
    RefusedSubscription() {
        refusing.server.Get("/refused", [](const auto&, auto& response) { response.set_content(refusedSubscription, "text/yaml"); });
        refusing.start();
    }
    std::string refusedURL() const { return refusing.base() + "/refused"; }
    // The stored subscription and configuration, byte for byte (empty when missing).
    std::pair<std::string, std::string> storedFiles() const {
        return {readText(dataFolder() / ".lumox-subscribe.dat"),
                readText(dataFolder() / ".lumox-config.dat")};
    }

    lumox::testing::FakeHttpServer refusing;
};

TEST_F(RefusedSubscription, ARunningCoreKeepsWhatItRunsAndTheAppStartsWithItAgain) {
    auto host = startHost();
    ASSERT_EQ(host->call("1", "updateConfig", Json::array({subscribeURL()})), resolved("1", "true"));
    const auto before = storedFiles();
    ASSERT_FALSE(before.first.empty());
    const pid_t core = lastStartedCore();

    const std::string answer = host->call("2", "updateConfig", Json::array({refusedURL()}));
    EXPECT_EQ(answer, rejected("2", std::string("mihomo refused the configuration: ") + coreReason));
    EXPECT_EQ(storedFiles(), before);
    // The same core, on the configuration it had: its node is still there.
    EXPECT_EQ(lastStartedCore(), core);
    const std::string servers = host->call("3", "getServers");
    EXPECT_NE(servers.find("HK 01"), std::string::npos) << servers;
    EXPECT_EQ(host->shutdown(), 0);

    // The next run of the app starts its core on the subscription that worked.
    auto again = startHost();
    EXPECT_EQ(again->call("4", "startProxy"), resolved("4", "true"));
    EXPECT_EQ(again->shutdown(), 0);
}

TEST_F(RefusedSubscription, ACoreThatCannotStartWithItLeavesNoSubscriptionBehind) {
    auto host = startHost();
    // Answered at once, well before the start's 30 s wait would run out.
    const std::string answer = host->call("1", "updateConfig", Json::array({refusedURL()}), std::chrono::seconds(20));
    EXPECT_EQ(answer, rejected("1", std::string("mihomo exited with status 1: Parse config error: ") + coreReason));
    EXPECT_EQ(storedFiles(), (std::pair<std::string, std::string>{}));
    EXPECT_FALSE(fs::exists(dataFolder() / ".lumox-subscribe.dat"));
    // The core's own fatal line is in the log.
    EXPECT_NE(logText().find(std::string("native.mihomo.stdout: time=\"")), std::string::npos);
    EXPECT_NE(logText().find(std::string("level=fatal msg=\"Parse config error: ") + coreReason + "\""), std::string::npos);
    EXPECT_EQ(host->shutdown(), 0);
}

// No core runs when the update comes (the app was just started), so the new
// subscription is tried by a start: when that start fails, the core is
// started again on the previous files.
TEST_F(RefusedSubscription, ACoreThatCannotStartWithItRunsThePreviousOneAgain) {
    auto first = startHost();
    ASSERT_EQ(first->call("1", "updateConfig", Json::array({subscribeURL()})), resolved("1", "true"));
    const auto before = storedFiles();
    ASSERT_EQ(first->shutdown(), 0);

    auto host = startHost();
    const std::string answer = host->call("2", "updateConfig", Json::array({refusedURL()}), std::chrono::seconds(30));
    EXPECT_EQ(answer, rejected("2", std::string("mihomo exited with status 1: Parse config error: ") + coreReason));
    EXPECT_EQ(storedFiles(), before);
    // Running already when the update is answered, before anything asks for it.
    EXPECT_EQ(::kill(lastStartedCore(), 0), 0);
    const std::string servers = host->call("3", "getServers");
    EXPECT_NE(servers.find("HK 01"), std::string::npos) << servers;
    EXPECT_EQ(host->shutdown(), 0);
}

}  // namespace
}  // namespace lumox

// TUN mode with a core that may lack the right to open its interface, end to
// end: lumox-headless, the stand-in core as a real process in its
// "unprivileged" mode (it accepts TUN, logs the failure and runs on without
// it, as the real core does) and a fake pkexec in the tools folder.
#include "support/answer_scripts.hpp"
#include "support/e2e_host.hpp"
#include "support/standin_http.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace lumox {
namespace {

using lumox::testing::EndToEnd;
using lumox::testing::readText;
using lumox::testing::resolved;
namespace fs = std::filesystem;

class TunRights : public EndToEnd {
protected:
    // Stands for the capability setcap puts on the core's binary: the
    // stand-in core can open its interface when this file exists as it starts.
    fs::path capability() const { return folder / "cap_net_admin"; }
    std::vector<std::string> environment() const { return {"LUMOX_STANDIN_TUN=unprivileged:" + capability().string()}; }
    std::vector<std::string> lines(const std::string& text, const std::string& prefix) const {
        std::vector<std::string> found;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            const auto at = line.find(prefix);
            if (at != std::string::npos) found.push_back(line.substr(at));
        }
        return found;
    }
    std::vector<std::string> pkexecCalls() const { return lines(readText(folder / "tools" / "pkexec.calls"), "/"); }
    void resetBetweenCases() {
        for (const fs::path& file : {capability(), folder / "tools" / "pkexec", folder / "tools" / "pkexec.calls",
                                     dataFolder() / "lumox-local.json", dataFolder() / "native-webview.log"})
            fs::remove(file);
    }
};

TEST_F(TunRights, TunComesUpOnlyWhenTheCoreHoldsTheRightAndRollsBackOtherwise) {
    const struct {
        const char* label;
        bool capableBefore;
        std::optional<std::string> pkexec;  // its script; none: no pkexec installed
        bool tunOn;
        std::vector<std::string> restarts;  // the TUN restarts, in order
        std::size_t prompts;
        std::string grantLine;  // the grant's log line, as far as it is fixed
    } cases[] = {
        {"a core that already holds the right is not asked for it", true, "exit 0", true, {"native.mihomo.tunSet"}, 0, ""},
        {"the user grants the right", false, "touch '" + capability().string() + "'; exit 0", true,
         {"native.mihomo.tunSet", "native.mihomo.tunGranted"}, 1, "native.tun.grant.ok"},
        {"the user dismisses the dialog", false, "exit 126", false,
         {"native.mihomo.tunSet", "native.mihomo.tunCancelFallback"}, 1, "native.tun.grant.cancelled: status=126"},
        {"authentication fails", false, "exit 127", false,
         {"native.mihomo.tunSet", "native.mihomo.tunCancelFallback"}, 1, "native.tun.grant.cancelled: status=127"},
        {"the helper refuses the binary", false, "echo 'lumox-tun-grant: refused: not installed' >&2; exit 1", false,
         {"native.mihomo.tunSet", "native.mihomo.tunCancelFallback"}, 1,
         "native.tun.grant.error: status=1 lumox-tun-grant: refused: not installed"},
        {"no pkexec on the machine", false, std::nullopt, false,
         {"native.mihomo.tunSet", "native.mihomo.tunCancelFallback"}, 0, "native.tun.grant.error: status=-1"},
        // Asked once only: a grant that does not help ends in the rollback.
        {"a grant after which TUN still fails", false, "exit 0", false,
         {"native.mihomo.tunSet", "native.mihomo.tunGranted", "native.mihomo.tunCancelFallback"}, 1,
         "native.tun.grant.ok"},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.label);
        resetBetweenCases();
        if (run.capableBefore) lumox::testing::writeText(capability(), "");
        if (run.pkexec) addTool("pkexec", *run.pkexec);

        auto host = startHost(environment());
        ASSERT_EQ(host->call("1", "updateConfig", Json::array({subscribeURL()})), resolved("1", "true"));
        const std::string answer = host->call("2", "setTun", Json::array({true}));
        // The page gets the settings; their "tun" draws its switch.
        EXPECT_TRUE(answer.starts_with(R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("2", {)")) << answer;
        EXPECT_NE(answer.find(run.tunOn ? R"("tun":true)" : R"("tun":false)"), std::string::npos) << answer;
        EXPECT_EQ(Json::parse(readText(dataFolder() / "lumox-local.json"))["tun"], run.tunOn);
        // The core in place afterwards runs as the setting says.
        const auto configs = lumox::testing::httpRequest(
            "GET", "http://127.0.0.1:33212/configs",
            {"Authorization: Bearer " + readText(dataFolder() / ".lumox-controller-secret")});
        ASSERT_EQ(configs.status, 200) << configs.body;
        EXPECT_EQ(Json::parse(configs.body)["tun"]["enable"], run.tunOn) << configs.body;
        EXPECT_EQ(host->shutdown(), 0);

        const std::string log = logText();
        EXPECT_EQ(lines(log, "native.mihomo.tun"), run.restarts) << log;
        const auto calls = pkexecCalls();
        ASSERT_EQ(calls.size(), run.prompts) << log;
        for (const auto& call : calls) {
            // The fixed helper beside the programs, and the core of the resources.
            EXPECT_TRUE(call.starts_with((fs::path(LUMOX_BIN_DIR) / "lumox-tun-grant").lexically_normal().string() + " "))
                << call;
            EXPECT_TRUE(call.ends_with("/libs/linux/clash.mihomo")) << call;
        }
        if (!run.grantLine.empty()) {
            EXPECT_NE(log.find(run.grantLine), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("native.tun.admin.cancelled") == std::string::npos, run.tunOn) << log;
        if (HasFailure()) break;
    }
}

// The capability goes with the binary: a replaced core has lost it, and the
// setting saved as on must not claim TUN at the next start.
TEST_F(TunRights, ASavedTunSettingTurnsOffWhenTheCoreStartsWithoutTheRight) {
    lumox::testing::writeText(capability(), "");
    addTool("pkexec", "exit 0");
    {
        auto host = startHost(environment());
        ASSERT_EQ(host->call("1", "updateConfig", Json::array({subscribeURL()})), resolved("1", "true"));
        ASSERT_NE(host->call("2", "setTun", Json::array({true})).find(R"("tun":true)"), std::string::npos);
        ASSERT_EQ(host->shutdown(), 0);
    }
    fs::remove(capability());

    auto host = startHost(environment());
    // Any command that needs the core starts it, with TUN in its configuration.
    EXPECT_NE(host->call("3", "getServers").find("XBoard"), std::string::npos);
    EXPECT_EQ(Json::parse(readText(dataFolder() / "lumox-local.json"))["tun"], false);
    EXPECT_NE(host->call("4", "getSettings").find(R"("tun":false)"), std::string::npos);
    const auto configs = lumox::testing::httpRequest(
        "GET", "http://127.0.0.1:33212/configs", {"Authorization: Bearer " + readText(dataFolder() / ".lumox-controller-secret")});
    EXPECT_EQ(Json::parse(configs.body)["tun"]["enable"], false) << configs.body;
    EXPECT_EQ(host->shutdown(), 0);
    const std::string log = logText();
    EXPECT_NE(log.find("native.tun.rollback.notRunning"), std::string::npos) << log;
    EXPECT_NE(log.find("native.mihomo.tunCancelFallback"), std::string::npos) << log;
    // Nobody is asked at start: the right is asked for from the user's switch.
    EXPECT_EQ(pkexecCalls(), std::vector<std::string>{}) << log;
}

}  // namespace
}  // namespace lumox

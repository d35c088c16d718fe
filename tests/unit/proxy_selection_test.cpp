/*
 * Drives node selection from the page's setProxy call down to a fake core, then checks the core,
 * the log, the settings file and the remembered pair. A call is parsed into group and node name,
 * the group is matched to one the core has, the node is selected there and GLOBAL is pointed at
 * that group. The tests also call the bridge's selection object directly; its answers arrive
 * through callbacks, so each such test fills a promise and waits for it.
 */
#include "runtime/proxy_selection.hpp"

#include "bridge/commands/proxy_commands.hpp"
#include "support/bridge_harness.hpp"
#include "support/fake_core_controller.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

namespace lumox {
namespace {

using lumox::testing::awaited;
using lumox::testing::BridgeHarness;
using lumox::testing::FakeCoreController;
using lumox::testing::readText;

TEST(ParseSetProxyArgs, ReadsEveryArgumentForm) {
    struct Case {
        const char* args;
        const char* group;
        const char* name;
    };
    // A value that is not a string is passed over, so group 5 gives way to selector "G". A lone
    // string is the node name; two are group and name, and further ones are ignored. An empty
    // group becomes SELECT, yet " G " keeps its blanks. A missing or non-string name comes out
    // empty instead of failing.
    const Case cases[] = {
        {R"([{"groupName": "G", "proxy": "N"}])", "G", "N"},
        {R"([{"group": 5, "selector": "G", "name": "N"}])", "G", "N"},
        {R"([{"selected": "N", "key": 3}])", "SELECT", "N"},
        {R"([{"name": ""}])", "SELECT", ""},
        {R"(["N"])", "SELECT", "N"},
        {R"(["", "N"])", "SELECT", "N"},
        {R"(["G", "N", "ignored"])", "G", "N"},
        {R"([" G ", 7])", " G ", ""},
        {R"([3])", "SELECT", ""},
        {R"([])", "SELECT", ""},
    };
    for (const auto& c : cases) {
        const auto [group, name] = parseSetProxyArgs(Json::parse(c.args));
        EXPECT_EQ(group, c.group) << c.args;
        EXPECT_EQ(name, c.name) << c.args;
    }
}

// A bridge over a controller that answers like the real core: sorted keys,
// GLOBAL listing every group and node.
class ProxySelectionTest : public ::testing::Test {
protected:
    // Neither group is called SELECT, so a request for SELECT has to go through the alias rule. US
    // 03 is in Proxy alone, which lets tests force the fallback from Lumox.
    explicit ProxySelectionTest(std::map<std::string, std::vector<std::string>> groups = {
                                    {"Lumox", {"HK 01", "JP 02", "DIRECT"}}, {"Proxy", {"US 03"}}})
        : core(groups) {
        // The order matters: the core starts, its port goes into the options, and only then does
        // the harness start with them.
        core.start();
        harness.options.ports.controller = core.port();
        harness.start();
        // A runnable configuration, so the supervisor does not give up at once.
        harness.bridge->protectedStore().writeProtectedString("mode: rule\n", harness.bridge->paths().protectedConfigPath);
    }

    std::vector<std::string> linesStartingWith(const std::string& prefix) const { return harness.logLinesStartingWith(prefix); }

    // Declared before the harness, so it is destroyed after it and the bridge never outlives its
    // controller.
    FakeCoreController core;
    BridgeHarness harness;
};

TEST_F(ProxySelectionTest, SelectStandsForTheGroupThePageShowsUnderThatName) {
    // The front-end addresses SELECT, which this core does not have: the
    // page's alias rule picks Lumox, and GLOBAL follows it.
    const std::string script = harness.call("1", "setProxy", Json::array({"JP 02"}));
    EXPECT_EQ(script, R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("1", true);)");
    EXPECT_EQ(core.now("Lumox"), "JP 02");
    EXPECT_EQ(core.now("GLOBAL"), "Lumox");
    EXPECT_EQ(linesStartingWith("native.proxy.selectorAlias: "), std::vector<std::string>{"native.proxy.selectorAlias: SELECT->Lumox"});
    EXPECT_EQ(linesStartingWith("native.setProxy."),
              (std::vector<std::string>{"native.setProxy.try: group=Lumox name=JP 02", "native.setProxy.global: group=Lumox",
                                        "native.setProxy.ok: group=Lumox name=JP 02"}));
    // The remembered pair keeps the group the page asked for.
    EXPECT_EQ(harness.bridge->rememberedSelection().group, "SELECT");
    const Json settings = Json::parse(readText(harness.bridge->paths().settingsPath));
    EXPECT_EQ(settings["lastSelectedProxyGroup"], "SELECT");
    EXPECT_EQ(settings["lastSelectedProxyName"], "JP 02");
    // The choice changed two groups, Lumox and GLOBAL, but the closing of connections is logged
    // once.
    EXPECT_EQ(linesStartingWith("native.connections.closed").size(), 1u);
}

TEST_F(ProxySelectionTest, FallsBackToTheGroupThatHoldsTheNode) {
    const std::string script = harness.call("1", "setProxy", Json::array({"US 03"}));
    EXPECT_EQ(script, R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("1", true);)");
    EXPECT_EQ(core.now("Proxy"), "US 03");
    // The page gave only a name, so the group is SELECT, which stands for Lumox. Lumox does not
    // hold US 03, so the first try fails, the search finds Proxy and the second try succeeds.
    // GLOBAL is pointed at Proxy only after that, never at the group that failed.
    EXPECT_EQ(linesStartingWith("native.setProxy."),
              (std::vector<std::string>{"native.setProxy.try: group=Lumox name=US 03", "native.setProxy.fallback: Proxy",
                                        "native.setProxy.try: group=Proxy name=US 03", "native.setProxy.global: group=Proxy",
                                        "native.setProxy.ok: group=Proxy name=US 03"}));
    // Remembered in memory with the found group, in the file with the asked one.
    EXPECT_EQ(harness.bridge->rememberedSelection().group, "Proxy");
    EXPECT_EQ(Json::parse(readText(harness.bridge->paths().settingsPath))["lastSelectedProxyGroup"], "SELECT");
}

TEST_F(ProxySelectionTest, ANodeNoGroupHoldsIsRejectedWithTheCoresMessage) {
    // No group holds this node, so the fallback has nowhere to go and the core's error reaches
    // both the page and the log. The page's promise is rejected here, not resolved with false.
    const std::string script = harness.call("2", "setProxy", Json::array({"Lumox", "Nowhere"}));
    EXPECT_EQ(script, R"(window.__nativeBridgeReject && window.__nativeBridgeReject("2", "Selector update error: proxy not exist");)");
    EXPECT_EQ(linesStartingWith("native.setProxy.error: "),
              std::vector<std::string>{"native.setProxy.error: Selector update error: proxy not exist"});
}

TEST_F(ProxySelectionTest, SelectingInGlobalItselfDoesNotFollow) {
    EXPECT_EQ(harness.call("3", "setProxy", Json::array({Json{{"group", "GLOBAL"}, {"name", "US 03"}}})),
              R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("3", true);)");
    // Following would point GLOBAL at itself and lose the node just chosen.
    EXPECT_EQ(core.now("GLOBAL"), "US 03");
    EXPECT_TRUE(linesStartingWith("native.setProxy.global").empty());
}

TEST_F(ProxySelectionTest, MissingNameResolvesFalseAndRemembersNothing) {
    EXPECT_EQ(harness.call("4", "setProxy", Json::array({Json{{"name", ""}}})),
              R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("4", false);)");
    // This being the sole setProxy line shows that the call stops before a group is tried.
    EXPECT_EQ(linesStartingWith("native.setProxy."), std::vector<std::string>{"native.setProxy.missingName"});
    EXPECT_EQ(harness.bridge->rememberedSelection().name, "");
}

TEST_F(ProxySelectionTest, FindSelectorGroupPrefersSelectAndLeavesGlobalLast) {
    std::promise<std::optional<std::string>> found;
    // GLOBAL lists US 03 as well and sorts before Proxy, so taking the first match in key order
    // would return GLOBAL.
    harness.bridge->selection().findSelectorGroup("US 03", [&](auto group) { found.set_value(group); });
    EXPECT_EQ(awaited(found.get_future()), "Proxy");
    std::promise<std::optional<std::string>> none;
    // A failed search still runs the callback, with no group; a caller waiting on it depends on
    // that.
    harness.bridge->selection().findSelectorGroup("Nowhere", [&](auto group) { none.set_value(group); });
    EXPECT_EQ(awaited(none.get_future()), std::nullopt);
}

TEST_F(ProxySelectionTest, ReapplyWithABlankNameMakesNoRequest) {
    // A name made only of blanks and line breaks counts as no name. The callback must still run,
    // or whoever waits for the reapply would be stuck.
    harness.bridge->selection().loadRemembered("Lumox", " \n");
    std::promise<void> done;
    harness.bridge->selection().reapplyLastSelectedProxyIfNeeded([&] { done.set_value(); });
    awaited(done.get_future());
    EXPECT_TRUE(core.requests().empty());
}

// A remembered node the refreshed subscription no longer has: the main
// group's current node takes its place (else its first node), is selected,
// remembered and stored, and the page is told which node replaced which.
TEST_F(ProxySelectionTest, AVanishedRememberedNodeIsReplacedByTheGroupsCurrentNode) {
    // Makes JP 02 the current node of Lumox. Its first node is HK 01, so the expected JP 02 proves
    // that the current node is preferred over the first.
    ASSERT_EQ(harness.call("1", "setProxy", Json::array({"JP 02"})),
              R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("1", true);)");
    // Overwrites the remembered pair only; the core still has JP 02 selected.
    harness.bridge->selection().loadRemembered("SELECT", "Gone 09");
    std::promise<void> done;
    harness.bridge->selection().reapplyLastSelectedProxyIfNeeded([&] { done.set_value(); });
    awaited(done.get_future());
    EXPECT_EQ(linesStartingWith("native.setProxy.replaced: "),
              std::vector<std::string>{"native.setProxy.replaced: from=Gone 09 to=JP 02 group=Lumox"});
    EXPECT_EQ(harness.bridge->rememberedSelection().name, "JP 02");
    // The log names the real group, Lumox, but the remembered group stays the one the page asked
    // for.
    EXPECT_EQ(harness.bridge->rememberedSelection().group, "SELECT");
    EXPECT_EQ(Json::parse(readText(harness.bridge->paths().settingsPath))["lastSelectedProxyName"], "JP 02");
    EXPECT_EQ(core.now("Lumox"), "JP 02");
    // The page's event, evaluated on the main queue (run by the next call).
    harness.call("2", "getConfig");
    // The list also holds the replies to calls, so the event is searched for rather than expected
    // at a fixed place.
    const auto scripts = harness.webView->scripts();
    EXPECT_NE(std::find(scripts.begin(), scripts.end(),
                        R"(window.dispatchEvent(new CustomEvent("lumox-node-replaced",{detail:{"name":"JP 02","previous":"Gone 09"}})))"),
              scripts.end());
}

TEST_F(ProxySelectionTest, ANodeStillListedIsNotReplaced) {
    // SELECT stands for Lumox, which lacks US 03, but being listed in Proxy is enough for the node
    // to be kept.
    harness.bridge->selection().loadRemembered("SELECT", "US 03");
    std::promise<void> done;
    harness.bridge->selection().reapplyLastSelectedProxyIfNeeded([&] { done.set_value(); });
    awaited(done.get_future());
    EXPECT_TRUE(linesStartingWith("native.setProxy.replaced").empty());
    EXPECT_EQ(harness.bridge->rememberedSelection().name, "US 03");
    EXPECT_EQ(core.now("Proxy"), "US 03");
}

// A core that does have a SELECT group. Alpha holds HK 01 too and sorts before SELECT, so a search
// that took the first match would return Alpha.
class SelectGroupTest : public ProxySelectionTest {
protected:
    SelectGroupTest() : ProxySelectionTest({{"SELECT", {"HK 01"}}, {"Alpha", {"HK 01", "JP 02"}}}) {}
};

TEST_F(SelectGroupTest, SelectWinsOverEarlierGroupsInMapOrder) {
    std::promise<std::optional<std::string>> found;
    harness.bridge->selection().findSelectorGroup("HK 01", [&](auto group) { found.set_value(group); });
    EXPECT_EQ(awaited(found.get_future()), "SELECT");
}

TEST(ProxySelectionWithoutCore, RemembersTheChoiceAndResolvesFalse) {
    BridgeHarness harness;
    // Nothing listens on this port, so the bridge runs without a controller to ask.
    harness.options.ports.controller = lumox::testing::unusedPort();
    harness.start();
    // An unreachable core resolves with false, unlike an unknown node, which rejects. The choice
    // is stored all the same, in the group the page named.
    EXPECT_EQ(harness.call("1", "setProxy", Json::array({"Lumox", "HK 01"})),
              R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("1", false);)");
    const Json settings = Json::parse(readText(harness.bridge->paths().settingsPath));
    EXPECT_EQ(settings["lastSelectedProxyGroup"], "Lumox");
    EXPECT_EQ(settings["lastSelectedProxyName"], "HK 01");
    const auto lines = harness.logLines();
    // Has to be the very last line, so logging anything after it on this path breaks the test.
    EXPECT_EQ(lines.back(), "native.setProxy.noController");
}

}  // namespace
}  // namespace lumox

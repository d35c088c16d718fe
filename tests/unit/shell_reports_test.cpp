// What the page reports for the tray (its language, its plan) and what the
// shell hears after the page's commands; the main group the tray lists.
#include "bridge/commands/shell_commands.hpp"
#include "runtime/main_group.hpp"
#include "support/bridge_harness.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

using lumox::testing::BridgeHarness;

TEST(ShellReports, TheLanguageAndThePlanReachTheShellWithTheirEvents) {
    BridgeHarness harness;
    auto& bridge = harness.start();
    std::vector<ShellEvent> heard;
    // Set before the first command, so that heard holds the events from the start.
    bridge.setShellListener([&](ShellEvent event) { heard.push_back(event); });

    EXPECT_NE(harness.call("1", "setLanguage", Json::array({"ja"})).find("true"), std::string::npos);
    // A code of no language the app has changes nothing.
    EXPECT_NE(harness.call("2", "setLanguage", Json::array({"fr"})).find("false"), std::string::npos);
    // The refused "fr" must leave the earlier choice in place.
    EXPECT_EQ(bridge.pageLanguage(), "ja");
    EXPECT_FALSE(bridge.pagePlan());
    harness.call("3", "reportPlan", Json::array({Json{{"planId", 1}, {"expiredAt", 1767225600}}}));
    // The events arrive through the main queue, so the test has to run it, for five seconds at
    // most. ASSERT ends the test here if they do not come, as the comparisons below would mean
    // nothing.
    ASSERT_TRUE(harness.mainQueue.runUntil([&] { return heard.size() == 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(bridge.pagePlan(), (PagePlan{true, 1767225600}));
    // Three commands, three events: the shell hears of the language twice, although the second
    // code was refused.
    EXPECT_EQ(heard, (std::vector<ShellEvent>{ShellEvent::language, ShellEvent::language, ShellEvent::plan}));
}

TEST(ShellReports, PlanArgumentsReadAsXboardMeansThem) {
    struct Case {
        Json argument;
        PagePlan plan;
    };
    // An id counts as a number or as text, and null or 0 means no plan. The end is read apart from
    // the id, so {false, 1767225600} is a valid result. A missing end (nullopt) and an end of 0
    // are opposites: the first never ends, the second has ended. An argument that is no object
    // gives the default PagePlan.
    const std::vector<Case> cases = {
        {Json{{"planId", 3}, {"expiredAt", nullptr}}, {true, std::nullopt}},  // never ends
        {Json{{"planId", "3"}, {"expiredAt", "1767225600"}}, {true, 1767225600}},
        {Json{{"planId", nullptr}, {"expiredAt", 1767225600}}, {false, 1767225600}},
        {Json{{"planId", 0}, {"expiredAt", 0}}, {false, 0}},
        // An end the panel wrote unreadably is an ended plan, as Xboard takes it.
        {Json{{"planId", 2}, {"expiredAt", "soon"}}, {true, 0}},
        {Json("text"), {}},
    };
    for (const auto& [argument, plan] : cases) EXPECT_EQ(pagePlanFromArgs(Json::array({argument})), plan) << argument.dump();
}

TEST(ShellReports, CommandsTellTheShellWhatTheyMayHaveChanged) {
    // The lists are compared element by element, so their order is fixed too.
    EXPECT_EQ(shellEventsAfter("startProxy"), (std::vector<ShellEvent>{ShellEvent::proxyState, ShellEvent::node}));
    EXPECT_EQ(shellEventsAfter("closeProxy"), std::vector<ShellEvent>{ShellEvent::proxyState});
    EXPECT_EQ(shellEventsAfter("updateConfig"),
              (std::vector<ShellEvent>{ShellEvent::mode, ShellEvent::node, ShellEvent::nodeList}));
    // A command that only reads yields an empty list.
    EXPECT_EQ(shellEventsAfter("getSettings"), std::vector<ShellEvent>{});
}

Json node(const char* name) { return Json{{"name", name}, {"type", "Shadowsocks"}}; }
Json group(const char* name, const char* type, Json all, const char* now) {
    return Json{{"name", name}, {"type", type}, {"all", std::move(all)}, {"now", now}};
}

TEST(MainGroup, IsTheFrontEndsNodeListOfTheCoresMap) {
    struct Case {
        const char* what;
        Json proxies;
        std::optional<MainGroup> expected;
    };
    // The first case drops "Auto" because it is a group, and "DIRECT" and the remaining-traffic
    // line because they are hidden, even though neither of these two has an entry in the map. "JP
    // 02" survives the removal, so it stays the choice. The second case has no "SELECT", so the
    // group is found through GLOBAL's list, and the result carries the group's own name, not
    // "SELECT".
    const std::vector<Case> cases = {
        {"the core's own SELECT, groups and hidden entries left out",
         {{"SELECT", group("SELECT", "Selector", {"Auto", "HK 01", "DIRECT", "JP 02", "剩余流量：10 GB"}, "JP 02")},
          {"Auto", group("Auto", "URLTest", {"HK 01"}, "HK 01")},
          {"HK 01", node("HK 01")},
          {"JP 02", node("JP 02")}},
         MainGroup{"SELECT", {"HK 01", "JP 02"}, "JP 02"}},
        // Its choice is a hidden name, shown as its first node as the page shows it.
        {"a site-named group GLOBAL lists first, selected in under its own name",
         {{"GLOBAL", group("GLOBAL", "Selector", {"XBoard", "HK 01"}, "XBoard")},
          {"XBoard", group("XBoard", "Selector", {"HK 01", "JP 02"}, "Auto")},
          {"HK 01", node("HK 01")},
          {"JP 02", node("JP 02")}},
         MainGroup{"XBoard", {"HK 01", "JP 02"}, "HK 01"}},
        {"no selectable group", {{"HK 01", node("HK 01")}}, std::nullopt},
    };
    for (const auto& [what, proxies, expected] : cases)
        EXPECT_EQ(mainGroupOf(Json{{"proxies", proxies}}.dump()), expected) << what;
    // An unreadable reply gives the same empty result as a map without a selectable group, so the
    // caller cannot tell the two apart.
    EXPECT_EQ(mainGroupOf("not json"), std::nullopt);
}

}  // namespace
}  // namespace lumox

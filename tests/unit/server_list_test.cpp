// The shaping of the core's proxy map for the page, as getServers answers
// it from the reply's text: hidden entries and members, the copy under
// "SELECT", values that are no map.

#include "runtime/server_list_text.hpp"

#include "lumox/build_settings.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

struct Shaped {
    Json answer;
    std::string summary;
    std::optional<std::string> aliased;
};

// Wraps the map as the core's reply and dumps it, so each test goes through the text reader and
// not through a ready-made Json value.
Shaped shaped(const Json& proxies) {
    const ServerListReply reply = shapeServerListReply(Json{{"proxies", proxies}}.dump());
    const auto* list = std::get_if<ServerList>(&reply);
    // ADD_FAILURE marks the test as failed but does not stop it, so an empty result is returned
    // for the caller to go on with.
    if (!list) {
        ADD_FAILURE() << "no server list for " << proxies.dump();
        return {};
    }
    // The answer is held either as text or as Json. Parsing the text lets the tests compare values
    // without caring which form was chosen.
    const auto* text = std::get_if<std::string>(&list->answer);
    return {text ? Json::parse(*text) : std::get<Json>(list->answer), list->summary, list->aliasedKey};
}

Json shapedMap(const Json& proxies) { return shaped(proxies).answer; }

// The empty "history" stands for a field the shaping has no reason to touch; a test below checks
// that it survives.
Json group(const char* name, const char* type, Json all, const char* now) {
    return Json{{"name", name}, {"type", type}, {"all", std::move(all)}, {"now", now}, {"history", Json::array()}};
}

TEST(ServerListShaping, RemovesHiddenEntriesAndMembers) {
    const Json map = {
        {"Auto", group("Auto", "URLTest", {"HK 01"}, "HK 01")},
        {"DIRECT", Json{{"name", "DIRECT"}, {"type", "Direct"}}},
        {"HK 01", Json{{"name", "HK 01"}, {"type", "Shadowsocks"}}},
        {"JP 02", Json{{"name", "JP 02"}, {"type", "Vless"}}},
        {"SELECT", group("SELECT", "Selector", {"Auto", "HK 01", "DIRECT", "JP 02"}, "Auto")},
        {"Empty", group("Empty", "Selector", {"Auto"}, "Auto")},
        {"Odd", Json{{"name", "Odd"}, {"type", "Selector"}, {"all", {1, "Auto"}}, {"now", "Auto"}}},
        {"count", 3},
    };
    const Json result = shapedMap(map);
    EXPECT_FALSE(result.contains("Auto"));
    EXPECT_FALSE(result.contains("DIRECT"));
    // "Auto" and "DIRECT" go, and the other members keep their order. The chosen "Auto" is no
    // longer listed, so "now" moves to the first member left, "HK 01". In "Empty" nothing is left,
    // so "now" becomes an empty text.
    EXPECT_EQ(result["SELECT"]["all"], Json({"HK 01", "JP 02"}));
    EXPECT_EQ(result["SELECT"]["now"], "HK 01");
    EXPECT_EQ(result["SELECT"]["history"], Json::array());
    EXPECT_EQ(result["Empty"]["all"], Json::array());
    EXPECT_EQ(result["Empty"]["now"], "");
    // An "all" that is not all texts is left as it was, "now" too.
    EXPECT_EQ(result["Odd"], map["Odd"]);
    EXPECT_EQ(result["count"], 3);
}

TEST(ServerListShaping, CopiesASelectableGroupUnderSelect) {
    // An empty aliased means that no copy under "SELECT" is expected.
    struct Case {
        const char* name;
        Json map;
        std::optional<std::string> aliased;
    };
    // The cases walk down the order of preference: the service's own group, the other named
    // candidates, the first selector in GLOBAL's list, GLOBAL itself, then any selector. A
    // candidate counts only if its type is a selector, in upper or lower case: "Proxy" as a
    // URLTest loses to the next name. In GLOBAL's list, "DIRECT" and the URLTest group are passed
    // over, so the third member wins although "Alpha" comes earlier in the map.
    const Case cases[] = {
        {"the service's own group first",
         {{"GLOBAL", group("GLOBAL", "Selector", {"Proxy", "a"}, "a")},
          {"Proxy", group("Proxy", "Selector", {"a"}, "a")},
          {std::string(build_settings::serviceGroupName), group(build_settings::serviceGroupName.data(), "Selector", {"a"}, "a")}},
         std::string(build_settings::serviceGroupName)},
        {"named candidates before GLOBAL and map order",
         {{"Alpha", group("Alpha", "Selector", {"a"}, "a")},
          {"GLOBAL", group("GLOBAL", "Selector", {"Alpha", "a"}, "a")},
          {"🚀 节点选择", group("🚀 节点选择", "Selector", {"a"}, "a")},
          {"Proxy", group("Proxy", "URLTest", {"a"}, "a")}},
         "🚀 节点选择"},
        // A panel named after its site: GLOBAL lists the subscription's
        // groups in their order, the main one first.
        {"the first selector GLOBAL lists",
         {{"Alpha", group("Alpha", "Selector", {"a"}, "a")},
          {"GLOBAL", group("GLOBAL", "Selector", {"DIRECT", "自动选择", "XBoard", "Alpha", "a"}, "a")},
          {"XBoard", group("XBoard", "Selector", {"自动选择", "a"}, "a")},
          {"自动选择", group("自动选择", "URLTest", {"a"}, "a")}},
         "XBoard"},
        {"GLOBAL when it lists no selector",
         {{"Alpha", group("Alpha", "Selector", {"a"}, "a")}, {"GLOBAL", group("GLOBAL", "Selector", {"a"}, "a")}},
         "GLOBAL"},
        {"any selector when no candidate is one",
         {{"Lumox", group("Lumox", "URLTest", {"a"}, "a")}, {"服务", group("服务", "selector", Json::array(), "")}},
         "服务"},
        {"no selector at all", {{"x", Json{{"name", "x"}, {"type", "Vless"}}}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The names bind by position, so they depend on the order of the members in Shaped.
        const auto [result, summary, reported] = shaped(c.map);
        EXPECT_EQ(reported, c.aliased) << c.name;
        if (!c.aliased) {
            EXPECT_FALSE(result.contains("SELECT")) << c.name;
            // Going on would dereference an empty optional.
            continue;
        }
        // Built from the shaped group, not from the input, so the copy must have its hidden
        // members removed too and may differ in "name" alone.
        Json expected = result[*c.aliased];
        expected["name"] = "SELECT";
        EXPECT_EQ(result["SELECT"], expected) << c.name;
        EXPECT_EQ(result[*c.aliased]["name"], *c.aliased) << c.name;
    }
}

TEST(ServerListShaping, LeavesNonObjectsAlone) {
    EXPECT_EQ(shapedMap(Json::array({1})), Json::array({1}));
    EXPECT_EQ(shaped(Json::array()).summary, "nonObject");
    // The summary counts the copy under "SELECT" too.
    EXPECT_EQ(shaped(Json{{"a", group("a", "Selector", {}, "")}, {"b", 1}}).summary, "count=3 selectors=2");
    // An entry already under "SELECT" is not copied again, so the count stays at the two entries
    // given. The {} passed as "all" makes a null, not an empty array, and the group still counts
    // as a selector.
    EXPECT_EQ(shaped(Json{{"SELECT", group("a", "Selector", {}, "")}, {"b", 1}}).summary, "count=2 selectors=1");
}

}  // namespace
}  // namespace lumox

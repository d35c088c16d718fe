// JSON nested far deeper than any real value, from every route it can come
// in by: each is refused or fails cleanly, and the process lives.
#include "platform/text/json_bounds.hpp"
#include "platform/vocabulary/redaction.hpp"
#include "support/answer_scripts.hpp"
#include "support/bridge_harness.hpp"
#include "web/login_compat.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

using lumox::testing::BridgeHarness;
using lumox::testing::rejected;
using lumox::testing::writeText;

std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonDepth, TheCapHoldsForTextValuesAndTheWriter) {
    EXPECT_TRUE(jsonTextDepthWithin(nestedArrays(jsonDepthLimit)));
    EXPECT_FALSE(jsonTextDepthWithin(nestedArrays(jsonDepthLimit + 1)));
    // Brackets inside strings do not count; escaped quotes do not end them.
    EXPECT_TRUE(jsonTextDepthWithin(R"(["\"[[[[", "]]]"])", 1));

    const Json atCap = Json::parse(nestedArrays(jsonDepthLimit));
    EXPECT_TRUE(jsonDepthWithin(atCap));
    EXPECT_EQ(writeJsonText(atCap), nestedArrays(jsonDepthLimit));
    EXPECT_FALSE(parseJsonWithinDepth(nestedArrays(jsonDepthLimit)).is_discarded());

    for (const std::size_t depth : {jsonDepthLimit + 1, std::size_t{40000}}) {
        const std::string text = R"({"a":)" + nestedArrays(depth - 1) + "}";
        EXPECT_TRUE(parseJsonWithinDepth(text).is_discarded()) << depth;
        const Json deep = Json::parse(text);  // nlohmann's parser itself does not recurse
        EXPECT_FALSE(jsonDepthWithin(deep)) << depth;
        EXPECT_EQ(writeJsonText(deep), std::nullopt) << depth;
        EXPECT_EQ(writeJsonFragment(deep), std::nullopt) << depth;
    }
}

TEST(JsonDepth, DeepLoginAnswersAndBodiesAreLeftAsText) {
    const std::string deep = R"({"status":"success","data":{"token":"t","x":)" + nestedArrays(30000) + "}}";
    EXPECT_EQ(xboardLoginCompatBody(deep), deep);
    EXPECT_EQ(redactedJSONPreview(deep), deep.substr(0, bodyPreviewLimit));
}

TEST(JsonDepth, DeepBridgeArgumentsAreRejectedAndDeepLogEntriesLogged) {
    BridgeHarness harness;
    harness.start();
    // The body's text, as the shell hands it over: decoding it copies and
    // walks nothing recursively.
    const std::string deepCall = R"({"id":"1","name":"getSettings","args":[)" + nestedArrays(30000) + "]}";
    EXPECT_TRUE(harness.bridge->didReceiveScriptMessage("nativeBridge", deepCall));
    harness.mainQueue.runUntil([&] { return !harness.webView->scripts().empty(); }, std::chrono::seconds(5));
    EXPECT_EQ(harness.webView->scripts(), std::vector<std::string>{rejected("1", "arguments nested too deeply")});
    EXPECT_FALSE(harness.bridge->didReceiveScriptMessage("nativeLog", R"({"text":)" + nestedArrays(40000) + "}"));
    // A text argument holding deep JSON is previewed as text.
    EXPECT_EQ(harness.call("2", "nope", Json::array({nestedArrays(30000)})),
              R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("2", false);)");
    const auto lines = harness.logLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "native.bridge.refused: getSettings arguments nested too deeply");
    EXPECT_EQ(lines[1], "(a value nested too deeply to show)");
    EXPECT_TRUE(lines[2].starts_with("native.bridge.call: nope [\"[[[[")) << lines[2];
}

TEST(JsonDepth, ADeepSettingsFileIsRepairedAtStart) {
    BridgeHarness harness;
    const auto settingsFile = harness.platform.appSupport / "lumox-local.json";
    writeText(settingsFile, R"({"tun": true, "mode": )" + nestedArrays(40000) + "}");
    harness.start();
    const Json answer = lumox::testing::resolvedJson(harness.call("1", "getSettings"), "1");
    EXPECT_EQ(answer["mode"], "rule");
    EXPECT_EQ(answer["tun"], false);
    EXPECT_TRUE(jsonTextDepthWithin(lumox::testing::readText(settingsFile), 2));
}

}  // namespace
}  // namespace lumox

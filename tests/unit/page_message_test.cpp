// Page messages decoded once from the text the shell received, for the
// desktop app and the headless host alike.
#include "bridge/page_message.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

// Brackets opened and then closed, so nested(2) is "[[]]": valid JSON of any depth, built without
// recursion.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Three outcomes: an unknown channel gives no message, the log channel gives an entry even for
// text that is not JSON (then null), and the call channel gives a message whose call is empty
// unless id and name are both strings. Missing or non-array args become an empty array.
TEST(PageMessage, DecodesLogLinesAndCallsAndDropsTheRest) {
    struct Case {
        std::string channel;
        std::string text;
        bool decoded;
        bool isLog;
        Json logEntry;
        bool hasCall;
        std::string id;
        Json args;
        bool tooDeep;
    };
    const Case cases[] = {
        {"nativeLog", R"({"message":"page.boot: ok"})", true, true, Json{{"message", "page.boot: ok"}}, false, "", {}, false},
        {"nativeLog", "not json", true, true, Json(), false, "", {}, false},
        {"nativeBridge", R"({"id":"1","name":"getSettings","args":[1,"x"]})", true, false, {}, true, "1", Json::array({1, "x"}), false},
        {"nativeBridge", R"({"id":"2","name":"getSettings","args":"x"})", true, false, {}, true, "2", Json::array(), false},
        {"nativeBridge", R"({"id":"3","name":"getSettings"})", true, false, {}, true, "3", Json::array(), false},
        {"nativeBridge", R"({"id":3,"name":"getSettings"})", true, false, {}, false, "", {}, false},
        {"nativeBridge", R"({"id":"4"})", true, false, {}, false, "", {}, false},
        {"nativeBridge", R"({"id":"5","name":"x",)", true, false, {}, false, "", {}, false},
        {"nativeBridge", R"("text")", true, false, {}, false, "", {}, false},
        {"nativeBridge", "", true, false, {}, false, "", {}, false},
        {"somethingElse", R"({"id":"6","name":"getSettings"})", false, false, {}, false, "", {}, false},
    };
    for (const auto& c : cases) {
        const auto message = decodePageMessage(c.channel, c.text);
        // Checked before the early continue, so a message that is wrongly absent fails instead of
        // being skipped.
        ASSERT_EQ(message.has_value(), c.decoded) << c.text;
        if (!message) continue;
        EXPECT_EQ(message->isLog, c.isLog) << c.text;
        if (c.isLog) {
            EXPECT_EQ(message->logEntry, c.logEntry) << c.text;
        }
        // Has to be fatal, because the checks below dereference the call.
        ASSERT_EQ(message->call.has_value(), c.hasCall) << c.text;
        if (!c.hasCall) continue;
        EXPECT_EQ(message->call->id, c.id);
        // Each case that yields a call uses this name, so the table has no column for it.
        EXPECT_EQ(message->call->name, "getSettings");
        EXPECT_EQ(message->call->args, c.args) << c.text;
        EXPECT_EQ(message->call->nestedTooDeeply, c.tooDeep);
    }
}

// A hundred thousand levels: far past what a recursive copy or walk of the
// value survives on the main thread's stack.
TEST(PageMessage, TextNestedFarTooDeepKeepsOnlyTheCallsNameAndId) {
    // Two hundred thousand characters; as an element of args it lies two levels deeper still,
    // inside the array and the body object.
    const std::string deep = nested(100000);
    const auto call = decodePageMessage("nativeBridge", R"({"id":"7","name":"getSettings","args":[)" + deep + "]}");
    ASSERT_TRUE(call && call->call);
    EXPECT_EQ(call->call->id, "7");
    EXPECT_EQ(call->call->name, "getSettings");
    // The flag is what tells this call from one that really had no arguments, since args is an
    // empty array in both.
    EXPECT_TRUE(call->call->nestedTooDeeply);
    EXPECT_EQ(call->call->args, Json::array());

    // The same depth with no object around it: there is no id or name to keep, so the message is
    // decoded but holds no call.
    const auto deepBody = decodePageMessage("nativeBridge", deep);
    ASSERT_TRUE(deepBody);
    EXPECT_FALSE(deepBody->call);

    // Log entries have the same protection: message is still readable although a sibling key holds
    // the deep value.
    const auto log = decodePageMessage("nativeLog", R"({"message":"x","extra":)" + deep + "}");
    ASSERT_TRUE(log && log->isLog);
    EXPECT_EQ(log->logEntry["message"], "x");
}

}  // namespace
}  // namespace lumox

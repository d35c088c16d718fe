#include "bridge/literals.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

TEST(JsStringLiteral, EscapesExactlyTheTabledScalars) {
    struct Case {
        std::string text;
        std::string literal;
    };
    const Case cases[] = {
        {"a\"b\\c\n", R"("a\"b\\c\n")"},
        {"\b\f\r\t", R"("\b\f\r\t")"},
        {"\x01", R"("\u0001")"},
        {"\x1b\x1f", R"("\u001b\u001f")"},
        {"line\u2028para\u2029", R"("line\u2028para\u2029")"},
        {"/\x7f", "\"/\x7f\""},
        {"节点 🇭🇰 é", "\"节点 🇭🇰 é\""},
        {"", R"("")"},
    };
    for (const auto& c : cases) EXPECT_EQ(jsStringLiteral(c.text), c.literal) << c.text;
}

TEST(JsStringLiteral, SixCharacterExampleGivesElevenCharacters) {
    const std::string literal = jsStringLiteral("a\"b\\c\n");
    EXPECT_EQ(literal.size(), 11u);
}

TEST(JsonLiteral, WritesEachKindOfValue) {
    struct Case {
        Json value;
        std::string literal;
    };
    const Case cases[] = {
        {"x", R"("x")"},
        {true, "true"},
        {false, "false"},
        {1, "true"},  // the page's bridge delivers Booleans as 0 and 1
        {0, "false"},
        {1.0, "true"},
        {33210, "33210"},
        {0.5, "0.5"},
        {-2, "-2"},
        {Json(), "null"},
        {Json::parse(R"({"ok":true,"list":[1,"x"]})"), R"({"list":[1,"x"],"ok":true})"},
        {Json::parse(R"({"u":"https://a/b"})"), R"({"u":"https:\/\/a\/b"})"},
        {Json::array(), "[]"},
        {Json::parse(R"([0,1])"), "[0,1]"},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonLiteral(c.value), c.literal) << c.value.dump();
}

TEST(JsonLiteral, ArrayWithTextThatIsNotUtf8IsNull) {
    EXPECT_EQ(jsonLiteral(Json::array({std::string("\xff")})), "null");
}

TEST(AnswerScripts, AreByteExact) {
    EXPECT_EQ(resolveScript("7", true), R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("7", true);)");
    EXPECT_EQ(resolveScript("n", Json()), R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("n", null);)");
    EXPECT_EQ(rejectScript("3", "NODE_UNAVAILABLE"),
              R"(window.__nativeBridgeReject && window.__nativeBridgeReject("3", "NODE_UNAVAILABLE");)");
    EXPECT_EQ(rejectScript("4", "a\"b"), R"(window.__nativeBridgeReject && window.__nativeBridgeReject("4", "a\"b");)");
}

}  // namespace
}  // namespace lumox

#include "platform/vocabulary/redaction.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

TEST(RedactURLString, AppliesTheFourRulesInOrder) {
    struct Case {
        std::string text;
        std::string redacted;
    };
    const Case cases[] = {
        {"get https://bucket.oss-cn-hz.aliyuncs.com/a.yaml?Expires=1&Signature=x done",
         "get [oss-url] done"},
        {"src=//cdn.example.com/boss/file.js end", "src=[oss-url] end"},
        {"'https://my-aliyuncs.test/x'", "'[oss-url]'"},
        {"GET /api?token=abc123&lang=en", "GET /api?token=***&lang=en"},
        {"access_token=zzz#frag", "access_token=***#frag"},
        {"Token=keep", "Token=keep"},
        {"verify=1234 next", "verify=*** next"},
        {"https://sub.example.com/s/Ab-9_x.~?flag=meta", "https://sub.example.com/s/***?flag=meta"},
        {"no secrets here", "no secrets here"},
        // Rule 1 runs before rule 2: the whole storage address goes, query included.
        {"https://oss.example.com/a?token=t", "[oss-url]"},
    };
    for (const auto& c : cases) EXPECT_EQ(redactURLString(c.text), c.redacted) << c.text;
}

TEST(RedactURLString, HidesThePasswordOfAnAddressesUserPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"native.http.start: GET https://me:hunter2@panel.example/api", "native.http.start: GET https://me:***@panel.example/api"},
        {"native.http.done: http://me:p%40ss@h:8080/x 200 2b", "native.http.done: http://me:***@h:8080/x 200 2b"},
        {"a http://u:p@a.b c https://v:q@d.e", "a http://u:***@a.b c https://v:***@d.e"},
        {"no password http://me@panel.example/a@b", "no password http://me@panel.example/a@b"},
        {"port only http://127.0.0.1:33212/x@y", "port only http://127.0.0.1:33212/x@y"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(redactURLString(text), expected) << text;
}

TEST(RedactURLString, StopsAtUnicodeSpace) {
    EXPECT_EQ(redactURLString("token=abc\u00a0tail"), "token=***\u00a0tail");
}

TEST(RedactJSON, ReplacesEverySensitiveKeyAtAnyDepth) {
    const Json value = Json::parse(R"({
        "Token": "t", "auth_data": {"x": 1}, "nested": [{"AUTHORIZATION": ["a"]}],
        "subscribe_url": "u", "password": 5, "name": "kept"})");
    EXPECT_EQ(redactJSON(value), Json::parse(R"({
        "Token": "***", "auth_data": "***", "nested": [{"AUTHORIZATION": "***"}],
        "subscribe_url": "***", "password": "***", "name": "kept"})"));
}

TEST(BridgeArgsPreview, RedactsKeysThenAddressesThenEscapesSlashes) {
    const Json args = Json::parse(R"([{"password": "hunter2", "inner": {"Authorization": "Bearer x"},
                                       "link": "https://sub.example.com/s/AbC123"}])");
    EXPECT_EQ(bridgeArgsPreview(args),
              R"([{"inner":{"Authorization":"***"},"link":"https:\/\/sub.example.com\/s\/***","password":"***"}])");
    EXPECT_EQ(bridgeArgsPreview(Json::array()), "");
}

TEST(BridgeArgsPreview, ReachesIntoJsonTextsAndFormBodies) {
    const std::string secret = "S3cr3t-value";
    const Json args = Json::array({
        Json{{"url", "https://panel.example.com/api/v1/passport/auth/login"},
             {"body", "email=a%40b.c&password=" + secret + "&remember=1"}},
        Json{{"body", R"({"token":")" + secret + R"(","data":{"auth_data":")" + secret + R"("}})"}},
        "Password=" + secret,
    });
    const std::string preview = bridgeArgsPreview(args);
    EXPECT_EQ(preview.find(secret), std::string::npos) << preview;
    EXPECT_NE(preview.find("password=***&remember=1"), std::string::npos) << preview;
    EXPECT_NE(preview.find(R"({\"data\":{\"auth_data\":\"***\"},\"token\":\"***\"})"), std::string::npos) << preview;
}

TEST(BridgeArgsPreview, CutsAtFiveHundredUserPerceivedCharacters) {
    std::string flags;
    for (int i = 0; i < 600; ++i) flags += "🇭🇰";  // one character, eight bytes each
    const std::string preview = bridgeArgsPreview(Json::array({flags}));
    // ["  then 498 flags
    std::string expected = "[\"";
    for (int i = 0; i < 498; ++i) expected += "🇭🇰";
    EXPECT_EQ(preview, expected);
}

TEST(RedactedJSONPreview, SortsRedactsAndCuts) {
    EXPECT_EQ(redactedJSONPreview(R"({"b":1,"token":"x","a":"/p"})"), R"({"a":"\/p","b":1,"token":"***"})");
    const std::string html = "<html>" + std::string(2000, 'x') + "</html>";
    EXPECT_EQ(redactedJSONPreview(html), html.substr(0, 1200));
    EXPECT_EQ(redactedJSONPreview("\"just a string\""), "\"just a string\"");
    const std::string longArray = "[" + std::string(1500, '1') + "]";
    EXPECT_EQ(redactedJSONPreview(longArray).size(), 1200u);
}

TEST(FirstCharacters, CountsGraphemeClusters) {
    EXPECT_EQ(firstCharacters("e\u0301e\u0301e", 2), "e\u0301e\u0301");
    EXPECT_EQ(firstCharacters("👩‍👩‍👧abc", 1), "👩‍👩‍👧");
    EXPECT_EQ(firstCharacters("abc", 10), "abc");
}

}  // namespace
}  // namespace lumox

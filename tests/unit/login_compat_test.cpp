/*
 * Checks two rewrites: a login answer turned into a body that meets several client conventions at
 * once, and a subscription address turned into the endpoint the client fetches. Login successes go
 * through rewritten(), which parses the result, and then through expectSuccessConventions() for
 * the fields they share. Bodies that are not successes skip both helpers and are compared as raw
 * strings, because there the bytes themselves must survive. The address cases share fallbackBase,
 * which the last test ties to the value the program uses.
 */
#include "config/subscription_address.hpp"
#include "web/login_compat.hpp"

#include "config/fallback_api_base.hpp"

#include "lumox/build_settings_for_tests.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace lumox {
namespace {

using Json = nlohmann::json;

// A std::string, so that the short-link cases can append their path with +.
const std::string fallbackBase(build_settings::for_tests::fallbackAPIBase);

// The panel's answers, byte for byte as it sends them.
constexpr const char* panelLoginSuccess =
    R"({"status":"success","message":"\u64cd\u4f5c\u6210\u529f","data":{"token":"7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a","auth_data":"Bearer f4K9qL2mX7vR1tZ8wY3pN6sB0cH5dJ2gA9eU4iO78819adc7","is_admin":false},"error":null})";
constexpr const char* panelLoginFail = R"({"status":"fail","message":"\u90ae\u7bb1\u6216\u5bc6\u7801\u9519\u8bef","data":null,"error":null})";
// The ~ delimiter is needed because the message ends in a parenthesis followed by a quote, which
// would close a plain R"( literal early.
constexpr const char* panelLoginInvalid =
    R"~({"message":"\u90ae\u7bb1\u683c\u5f0f\u4e0d\u6b63\u786e (and 1 more error)","errors":{"email":["\u90ae\u7bb1\u683c\u5f0f\u4e0d\u6b63\u786e"]}})~";

// Parses with exceptions off, so output that is not JSON becomes a discarded value. That fails the
// is_object check, which prints the text instead of ending the test with an exception.
Json rewritten(const std::string& body) {
    const std::string out = xboardLoginCompatBody(body);
    Json parsed = Json::parse(out, nullptr, false);
    EXPECT_TRUE(parsed.is_object()) << out;
    return parsed;
}

// One outcome in several forms that point opposite ways: ret is 1 on success while code and
// error_code are 0. The message must stand under both of its keys.
void expectSuccessConventions(const Json& answer, const std::string& message) {
    EXPECT_EQ(answer["status"], "success");
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(answer["ret"], 1);
    EXPECT_EQ(answer["code"], 0);
    EXPECT_EQ(answer["error_code"], 0);
    EXPECT_EQ(answer["message"], message);
    EXPECT_EQ(answer["msg"], message);
}

TEST(XboardLoginCompatBody, ThePanelsSuccessGainsEveryConventionAndTopLevelCredentials) {
    const Json answer = rewritten(panelLoginSuccess);
    expectSuccessConventions(answer, "操作成功");
    EXPECT_EQ(answer["token"], "7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a");
    EXPECT_EQ(answer["auth_data"], "Bearer f4K9qL2mX7vR1tZ8wY3pN6sB0cH5dJ2gA9eU4iO78819adc7");
    EXPECT_EQ(answer["is_admin"], 0);
    EXPECT_TRUE(answer["is_admin"].is_number());
    // The copy inside data is converted too, not only the one lifted to the top level.
    EXPECT_EQ(answer["data"]["is_admin"], 0);
    EXPECT_EQ(answer["data"]["token"], answer["token"]);
    // contains() goes first because operator[] on a const Json requires the key to exist.
    EXPECT_TRUE(answer.contains("error") && answer["error"].is_null());
}

// Either sign is enough: status equal to "success" in any letter case, or a credential in data,
// which wins even over "fail". The message is the first string among message and msg, else
// "success": with message 7 and msg "second", the number is passed over and "second" is used.
TEST(XboardLoginCompatBody, SuccessIsAStatusInAnyCaseOrACredential) {
    struct Case {
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {R"({"status":"SuCcEsS"})", "success"},
        {R"({"status":"Success","msg":"welcome"})", "welcome"},
        {R"({"status":"success","message":"first","msg":"second"})", "first"},
        {R"({"status":"success","message":7,"msg":"second"})", "second"},
        {R"({"status":"fail","message":"odd","data":{"token":"abc"}})", "odd"},
        {R"({"data":{"auth_data":"Bearer xyz"}})", "success"},
    };
    for (const auto& c : cases) {
        // The helper's checks sit on the same lines for every case, so the trace is what tells
        // which body failed.
        SCOPED_TRACE(c.body);
        expectSuccessConventions(rewritten(c.body), c.message);
    }
    // Only the credentials data holds are copied up.
    const Json authOnly = rewritten(R"({"data":{"auth_data":"Bearer xyz"}})");
    EXPECT_EQ(authOnly["auth_data"], "Bearer xyz");
    EXPECT_FALSE(authOnly.contains("token"));
    EXPECT_FALSE(authOnly.contains("is_admin"));
}

// Near misses: credentials that are empty, a number or null do not count, "successful" is no match
// for "success", and the word inside an array or a bare string means nothing. Text that is not
// JSON, and the empty text, pass through as well.
TEST(XboardLoginCompatBody, AnythingButASuccessComesBackByteForByte) {
    const std::string bodies[] = {
        panelLoginFail,
        panelLoginInvalid,
        "{ \"status\" : \"fail\",\n  \"data\" : { \"token\" : \"\", \"auth_data\" : \"\" } }",
        R"({"status":"fail","data":{"token":5,"auth_data":null}})",
        R"({"status":"successful","data":"token"})",
        R"(["success"])",
        R"("success")",
        "<html>502 Bad Gateway</html>",
        "",
    };
    // Compared unparsed: the third body's odd spacing would be lost if it were read and written
    // out again.
    for (const auto& body : bodies) EXPECT_EQ(xboardLoginCompatBody(body), body);
}

TEST(XboardLoginCompatBody, IsAdminBecomesNumericOnlyWhenItIsABoolean) {
    struct Case {
        const char* isAdmin;
        Json expected;
    };
    // Numbers compare by value across integer and float, so 0.0 equals 0, while the string "1"
    // must stay a string and null must stay null.
    const Case cases[] = {
        {"false", 0}, {"true", 1}, {"1", 1}, {"0.0", 0}, {R"("1")", "1"}, {"2", 2}, {"null", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.isAdmin);
        // isAdmin is JSON text spliced into the body, so "true" arrives as a boolean and only the
        // quoted case as a string.
        const Json answer = rewritten(std::string(R"({"status":"success","data":{"token":"t","is_admin":)") + c.isAdmin + "}}");
        EXPECT_EQ(answer["data"]["is_admin"], c.expected);
        EXPECT_EQ(answer["is_admin"], c.expected);
        EXPECT_EQ(answer["is_admin"].is_string(), c.expected.is_string());
    }
}

// For a short link the first non-empty segment after "/s/" is percent-decoded into the token
// (ab%2Dcd gives ab-cd) and the host gives way to the fallback base; further segments, query and
// fragment are dropped. Other addresses keep their host: the configuration path is replaced and
// the flag joined with ? or &, unless one is there already in another letter case. "/S/" is not a
// short link.
TEST(RewriteSubscribeUrl, ShortLinksAndConfigurationPathsBecomeTheSubscriptionEndpoint) {
    struct Case {
        std::string address;
        std::string expected;
    };
    const Case cases[] = {
        {"https://sub.example.com/s/7c1f0d3a/extra/more?x=1#top",
         fallbackBase + "/api/v1/client/subscribe?token=7c1f0d3a&flag=clash.meta"},
        {"https://sub.example.com/s//7c1f0d3a", fallbackBase + "/api/v1/client/subscribe?token=7c1f0d3a&flag=clash.meta"},
        {"https://sub.example.com/s/ab%2Dcd", fallbackBase + "/api/v1/client/subscribe?token=ab-cd&flag=clash.meta"},
        {"https://panel.example.com/api/v1/client/app/getConfig?token=abc",
         "https://panel.example.com/api/v1/client/subscribe?token=abc&flag=clash.meta"},
        {"https://panel.example.com/api/v1/client/app/getConfig", "https://panel.example.com/api/v1/client/subscribe?flag=clash.meta"},
        {"https://panel.example.com/api/v1/client/getConfig?token=abc",
         "https://panel.example.com/api/v1/client/subscribe?token=abc&flag=clash.meta"},
        {"https://panel.example.com/api/v1/client/subscribe?token=abc&FLAG=Clash.Meta",
         "https://panel.example.com/api/v1/client/subscribe?token=abc&FLAG=Clash.Meta"},
        {"https://panel.example.com/api/v1/client/subscribe?token=abc",
         "https://panel.example.com/api/v1/client/subscribe?token=abc&flag=clash.meta"},
        // Nothing after "/s/": only the path replacements and the flag apply.
        {"https://sub.example.com/s/", "https://sub.example.com/s/"},
        {"https://sub.example.com/s/?next=/client/getConfig", "https://sub.example.com/s/?next=/client/subscribe&flag=clash.meta"},
        {"https://sub.example.com/S/abc", "https://sub.example.com/S/abc"},
        {"not an address /client/getConfig", "not an address /client/subscribe?flag=clash.meta"},
        {"https://panel.example.com/api/v1/user/info", "https://panel.example.com/api/v1/user/info"},
    };
    for (const auto& c : cases) EXPECT_EQ(rewriteSubscribeUrl(c.address), c.expected) << c.address;
}

// Holds the function to the build setting that fallbackBase copies, so the short-link expectations
// and the program's own value cannot drift apart.
TEST(NativeFallbackAPIBase, DescramblesToTheConfiguredAddress) {
    EXPECT_EQ(nativeFallbackAPIBase(), build_settings::for_tests::fallbackAPIBase);
}

}  // namespace
}  // namespace lumox

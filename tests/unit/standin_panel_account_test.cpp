// The stand-in panel's plan, order and notice lists, asked over HTTP from the
// real program as the front-end asks them.
#include "support/standin_http.hpp"
#include "support/standin_panel_process.hpp"
#include "support/standin_panel_reference.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace lumox {
namespace {

using testing::httpRequest;
using testing::StandinPanelProcess;
using Json = nlohmann::ordered_json;

// Each call logs in anew and returns a one-element header list that goes straight into
// httpRequest. A refused login throws instead of recording an expectation, because the caller
// could do nothing useful without the header; gtest reports the exception as a failed test.
std::vector<std::string> bearer(const StandinPanelProcess& panel) {
    const auto answer = httpRequest("POST", panel.url("/api/v1/passport/auth/login"),
                                    {"Content-Type: application/x-www-form-urlencoded"},
                                    "email=alice%40example.com&password=lumox-demo");
    if (answer.status != 200) throw std::runtime_error("login failed: " + answer.body);
    return {"Authorization: " + Json::parse(answer.body)["data"]["auth_data"].get<std::string>()};
}

// Checks the envelope and strips it, so callers see only the "data" member. The checks are EXPECTs
// because gtest's ASSERT macros work only in functions returning void; after a failed one the body
// is still parsed, and text that is not JSON throws.
Json successData(const testing::HttpReply& answer) {
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.header("content-type"), "application/json");
    const Json body = Json::parse(answer.body);
    EXPECT_EQ(body["status"], "success");
    EXPECT_EQ(body["error"], nullptr);
    return body["data"];
}

TEST(StandinPanelAccount, ListsAnswerOnlyASignedInUserAndOnlyToGet) {
    StandinPanelProcess panel;
    for (const char* path : {"/api/v1/user/plan/fetch", "/api/v1/user/order/fetch", "/api/v1/user/notice/fetch"}) {
        SCOPED_TRACE(path);
        const auto anonymous = httpRequest("GET", panel.url(path));
        EXPECT_EQ(anonymous.status, 403);
        EXPECT_EQ(anonymous.body, testing::panel_reference::kUnauthenticated);
        // The POST carries a valid session, so the 405 can only be about the method and not about
        // a missing login.
        EXPECT_EQ(httpRequest("POST", panel.url(path), bearer(panel)).status, 405);
    }
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanelAccount, PlansComeInTheResourceShapeWithPricesInCents) {
    StandinPanelProcess panel;
    const auto auth = bearer(panel);
    // The whole reply is kept, not just its data: number spelling and escapes are gone once the
    // JSON is parsed, and the checks at the end of this test need the raw text.
    const auto answer = httpRequest("GET", panel.url("/api/v1/user/plan/fetch"), auth);
    const Json plans = successData(answer);
    const Json subscription = successData(httpRequest("GET", panel.url("/api/v1/user/getSubscribe"), auth));
    ASSERT_TRUE(plans.is_array());
    // At least two plans are needed because a plan's content counts either as a feature list or as
    // Markdown, and both kinds must turn up below.
    ASSERT_GE(plans.size(), 2u);
    // Order matters here. ordered_json keeps members as they stood in the text, so the vector
    // comparison fails on a moved key as well as on a missing or extra one.
    const std::vector<std::string> keys = {
        "id",          "group_id",         "name",          "tags",           "content",
        "month_price", "quarter_price",    "half_year_price", "year_price",   "two_year_price",
        "three_year_price", "onetime_price", "reset_price", "capacity_limit", "transfer_enable",
        "speed_limit", "device_limit",     "show",          "sell",           "renew",
        "reset_traffic_method", "sort",    "created_at",    "updated_at"};
    bool featureList = false, markdown = false;
    for (const Json& plan : plans) {
        SCOPED_TRACE(plan.dump());
        std::vector<std::string> planKeys;
        for (const auto& [key, value] : plan.items()) planKeys.push_back(key);
        EXPECT_EQ(planKeys, keys);
        EXPECT_EQ(plan["show"], true);
        EXPECT_EQ(plan["sell"], true);
        const std::string content = plan["content"].get<std::string>();
        // With the last argument false a syntax error gives a discarded value instead of an
        // exception. That value is not an array, so Markdown content falls through to the else
        // branch.
        const Json features = Json::parse(content, nullptr, false);
        if (features.is_array()) {
            featureList = true;
            for (const Json& feature : features) {
                EXPECT_TRUE(feature["feature"].is_string());
                EXPECT_TRUE(feature["support"].is_boolean());
            }
        } else {
            markdown = markdown || content.find("- ") != std::string::npos;
        }
    }
    EXPECT_TRUE(featureList);
    EXPECT_TRUE(markdown);
    // The account's plan: yuan in the model that getSubscribe answers, cents
    // (written as floats) in the list; periods not sold are null.
    EXPECT_EQ(plans[0]["id"], subscription["plan"]["id"]);
    // The same price in both units: 15 yuan here, 15 * 100 = 1500 cents in the list, written there
    // as 1500.0.
    EXPECT_EQ(subscription["plan"]["prices"]["monthly"], 15);
    for (const auto& [key, text] : std::vector<std::pair<const char*, const char*>>{
             {"month_price", "1500.0"}, {"quarter_price", "4200.0"}, {"half_year_price", "null"},
             {"year_price", "15000.0"}, {"onetime_price", "null"}, {"reset_price", "1000.0"}}) {
        SCOPED_TRACE(key);
        EXPECT_NE(answer.body.find(std::string("\"") + key + "\":" + text), std::string::npos);
    }
    // The nested "prices" object belongs to getSubscribe's plan model; the list has the flat
    // *_price members instead.
    EXPECT_EQ(answer.body.find("\"prices\""), std::string::npos);
    // PHP's encoding: "/" escaped, text past ASCII as \u escapes.
    EXPECT_NE(answer.body.find(R"(\u57fa\u7840\u5957\u9910 Lite)"), std::string::npos);
    EXPECT_NE(answer.body.find(R"(https:\/\/status.example.com)"), std::string::npos);
    // An escaped address reads ":\/\/", so a plain "://" would mean that some slash went out
    // unescaped.
    EXPECT_EQ(answer.body.find("://"), std::string::npos);
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanelAccount, OrdersAreTheAccountsNewestFirstWithWhatWasLeftToPay) {
    StandinPanelProcess panel;
    const auto auth = bearer(panel);
    // Fetched for comparison: the plan embedded in an order must equal one of these in full.
    const Json plans = successData(httpRequest("GET", panel.url("/api/v1/user/plan/fetch"), auth));
    const Json orders = successData(httpRequest("GET", panel.url("/api/v1/user/order/fetch"), auth));
    ASSERT_TRUE(orders.is_array());
    // The discount and balance are Json values so that a row can ask for null, which is not the
    // same answer as 0.
    struct Expected {
        int status;
        int total;  // cents after balance and discount
        Json discount;
        Json balance;
    };
    // Total plus deductions gives the full price: 3780 + 420 = 4200 in the second row, 0 + 1500 =
    // 1500 in the third, which the balance paid entirely.
    const std::vector<Expected> expected = {
        {0, 1500, nullptr, nullptr}, {3, 3780, 420, nullptr}, {3, 0, nullptr, 1500},
        {3, 15000, nullptr, nullptr}, {2, 800, nullptr, nullptr}};
    // Must stop the test on a mismatch, since the loop indexes `expected` by the order's position.
    ASSERT_EQ(orders.size(), expected.size());
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const Json& order = orders[i];
        SCOPED_TRACE(order.dump());
        EXPECT_EQ(order["status"], expected[i].status);
        EXPECT_EQ(order["total_amount"], expected[i].total);
        EXPECT_EQ(order["discount_amount"], expected[i].discount);
        EXPECT_EQ(order["balance_amount"], expected[i].balance);
        EXPECT_EQ(order["user_id"], 1001);
        if (i > 0) {
            // Strictly less, so two orders with the same creation time would fail; the first order
            // has no predecessor to compare with.
            EXPECT_LT(order["created_at"].get<std::int64_t>(), orders[i - 1]["created_at"].get<std::int64_t>());
        }
        // The user routes name periods in the older "…_price" form.
        EXPECT_TRUE(order["period"].get<std::string>().ends_with("_price"));
        EXPECT_EQ(order["trade_no"].get<std::string>().size(), 19u);
        bool planListed = false;
        for (const Json& plan : plans) planListed = planListed || plan == order["plan"];
        EXPECT_TRUE(planListed);
        EXPECT_EQ(order["plan_id"], order["plan"]["id"]);
        EXPECT_FALSE(order.contains("payment"));
        // Only a completed order was paid, and only a payment with money left has a payment method.
        EXPECT_EQ(order["paid_at"].is_null(), order["status"] != 3);
        // The third order shows why the total counts: it is completed, so paid_at is set, yet its
        // total is 0 and payment_id stays null.
        EXPECT_EQ(order["payment_id"].is_null(), order["status"] != 3 || order["total_amount"] == 0);
    }
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanelAccount, NoticesComeFiveToAPageWithTheirTotalWithoutTheEnvelope) {
    StandinPanelProcess panel;
    const auto auth = bearer(panel);
    // Returns the whole body, because the total stands beside "data" and successData would look
    // for an envelope that this route does not send.
    const auto page = [&](const std::string& query) {
        const auto answer = httpRequest("GET", panel.url("/api/v1/user/notice/fetch" + query), auth);
        EXPECT_EQ(answer.status, 200);
        return Json::parse(answer.body);
    };
    const Json first = page("");
    std::vector<std::string> keys;
    for (const auto& [key, value] : first.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"data", "total"}));
    const auto ids = [](const Json& body) {
        std::vector<int> list;
        for (const Json& notice : body["data"]) list.push_back(notice["id"].get<int>());
        return list;
    };
    // Seven notices at five a page: 7 to 3 on the first, 2 and 1 on the second, none on the third.
    // A page past the end is still a 200 with the full total, and no query means page 1.
    const std::vector<std::pair<std::string, std::vector<int>>> pages = {
        {"", {7, 6, 5, 4, 3}}, {"?current=1", {7, 6, 5, 4, 3}}, {"?current=2", {2, 1}}, {"?current=3", {}}};
    for (const auto& [query, expected] : pages) {
        SCOPED_TRACE(query);
        const Json body = page(query);
        EXPECT_EQ(ids(body), expected);
        EXPECT_EQ(body["total"], 7);
    }
    bool link = false;
    // These two pages together hold all seven notices.
    for (const Json& body : {page("?current=1"), page("?current=2")}) {
        for (const Json& notice : body["data"]) {
            SCOPED_TRACE(notice.dump());
            EXPECT_FALSE(notice["title"].get<std::string>().empty());
            EXPECT_EQ(notice["show"], true);
            EXPECT_TRUE(notice["created_at"].is_number_integer());
            // Parsing has already turned "\/" back into "/", so the link is searched for with
            // plain slashes.
            link = link || notice["content"].get<std::string>().find("](https://") != std::string::npos;
        }
    }
    EXPECT_TRUE(link);  // Markdown, a link among it
    EXPECT_EQ(panel.stop(), 0);
}

}  // namespace
}  // namespace lumox

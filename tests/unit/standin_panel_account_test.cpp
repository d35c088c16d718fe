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

std::vector<std::string> bearer(const StandinPanelProcess& panel) {
    const auto answer = httpRequest("POST", panel.url("/api/v1/passport/auth/login"),
                                    {"Content-Type: application/x-www-form-urlencoded"},
                                    "email=alice%40example.com&password=lumox-demo");
    if (answer.status != 200) throw std::runtime_error("login failed: " + answer.body);
    return {"Authorization: " + Json::parse(answer.body)["data"]["auth_data"].get<std::string>()};
}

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
        EXPECT_EQ(httpRequest("POST", panel.url(path), bearer(panel)).status, 405);
    }
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanelAccount, PlansStartWithTheAccountsPlanInTheSubscriptionsShape) {
    StandinPanelProcess panel;
    const auto auth = bearer(panel);
    const auto answer = httpRequest("GET", panel.url("/api/v1/user/plan/fetch"), auth);
    const Json plans = successData(answer);
    const Json subscription = successData(httpRequest("GET", panel.url("/api/v1/user/getSubscribe"), auth));
    ASSERT_TRUE(plans.is_array());
    ASSERT_GE(plans.size(), 2u);
    EXPECT_EQ(plans[0], subscription["plan"]);
    std::vector<std::string> keys;
    for (const auto& [key, value] : subscription["plan"].items()) keys.push_back(key);
    for (const Json& plan : plans) {
        SCOPED_TRACE(plan.dump());
        std::vector<std::string> planKeys;
        for (const auto& [key, value] : plan.items()) planKeys.push_back(key);
        EXPECT_EQ(planKeys, keys);
        EXPECT_TRUE(plan["prices"].is_object());
        EXPECT_EQ(plan["show"], true);
    }
    // PHP's encoding: "/" escaped, text past ASCII as \u escapes.
    EXPECT_NE(answer.body.find(R"(\u57fa\u7840\u5957\u9910 Lite)"), std::string::npos);
    EXPECT_NE(answer.body.find(R"(<\/li>)"), std::string::npos);
    EXPECT_EQ(answer.body.find("</"), std::string::npos);
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanelAccount, OrdersAreTheAccountsNewestFirstWithTheirPlans) {
    StandinPanelProcess panel;
    const auto auth = bearer(panel);
    const Json plans = successData(httpRequest("GET", panel.url("/api/v1/user/plan/fetch"), auth));
    const Json orders = successData(httpRequest("GET", panel.url("/api/v1/user/order/fetch"), auth));
    ASSERT_TRUE(orders.is_array());
    ASSERT_EQ(orders.size(), 3u);
    std::vector<int> statuses;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const Json& order = orders[i];
        SCOPED_TRACE(order.dump());
        statuses.push_back(order["status"].get<int>());
        EXPECT_EQ(order["user_id"], 1001);
        if (i > 0) {
            EXPECT_LT(order["created_at"].get<std::int64_t>(), orders[i - 1]["created_at"].get<std::int64_t>());
        }
        // The user routes name periods in the older "…_price" form.
        EXPECT_TRUE(order["period"] == "month_price" || order["period"] == "year_price");
        EXPECT_EQ(order["trade_no"].get<std::string>().size(), 19u);
        EXPECT_TRUE(order["total_amount"].is_number_integer());
        bool planListed = false;
        for (const Json& plan : plans) planListed = planListed || plan == order["plan"];
        EXPECT_TRUE(planListed);
        EXPECT_EQ(order["plan_id"], order["plan"]["id"]);
        // Only a completed order was paid.
        EXPECT_EQ(order["paid_at"].is_null(), order["status"] != 3);
    }
    EXPECT_EQ(statuses, (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanelAccount, NoticesComeAsAPageAndItsTotalWithoutTheEnvelope) {
    StandinPanelProcess panel;
    const auto answer = httpRequest("GET", panel.url("/api/v1/user/notice/fetch"), bearer(panel));
    ASSERT_EQ(answer.status, 200);
    const Json body = Json::parse(answer.body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"data", "total"}));
    ASSERT_TRUE(body["data"].is_array());
    ASSERT_FALSE(body["data"].empty());
    EXPECT_EQ(body["total"], body["data"].size());
    for (const Json& notice : body["data"]) {
        SCOPED_TRACE(notice.dump());
        EXPECT_TRUE(notice["id"].is_number_integer());
        EXPECT_FALSE(notice["title"].get<std::string>().empty());
        EXPECT_FALSE(notice["content"].get<std::string>().empty());
        EXPECT_EQ(notice["show"], true);
        EXPECT_TRUE(notice["created_at"].is_number_integer());
    }
    EXPECT_EQ(panel.stop(), 0);
}

}  // namespace
}  // namespace lumox

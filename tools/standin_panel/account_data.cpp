#include "account_data.hpp"

#include <string>

namespace lumox::standin {
namespace {

using Json = nlohmann::ordered_json;

// A plan as the Plan model keeps it (Xboard app/Models/Plan.php): "prices" by
// period name in yuan; `content` is the text the site's admin wrote, a JSON
// list of features or Markdown.
Json planModel(int id, const std::string& name, int gigabytes, int devices, Json prices, const std::string& content,
               Json tags, int sort) {
    return Json{{"id", id},
                {"group_id", 1},
                {"transfer_enable", gigabytes},
                {"name", name},
                {"prices", std::move(prices)},
                {"sell", 1},
                {"speed_limit", nullptr},
                {"device_limit", devices},
                {"show", true},
                {"sort", sort},
                {"renew", true},
                {"content", content},
                {"tags", std::move(tags)},
                {"reset_traffic_method", nullptr},
                {"capacity_limit", nullptr},
                {"created_at", 1735689600},
                {"updated_at", 1764547200}};
}

// Xboard app/Models/Plan.php LEGACY_PERIOD_MAPPING, in its order.
constexpr std::pair<const char*, const char*> kLegacyPeriods[] = {
    {"month_price", "monthly"},          {"quarter_price", "quarterly"},   {"half_year_price", "half_yearly"},
    {"year_price", "yearly"},            {"two_year_price", "two_yearly"}, {"three_year_price", "three_yearly"},
    {"onetime_price", "onetime"},        {"reset_price", "reset_traffic"},
};

// Xboard app/Http/Resources/PlanResource.php: each period's price in cents as
// a float, null when the plan is not sold for it; no "prices" map; the flags
// as Booleans. The demo plans have no capacity limit (null).
Json planResource(const Json& model) {
    Json resource{{"id", model["id"]},
                  {"group_id", model["group_id"]},
                  {"name", model["name"]},
                  {"tags", model["tags"]},
                  {"content", model["content"]}};
    for (const auto& [legacy, period] : kLegacyPeriods) {
        const Json& prices = model["prices"];
        resource[legacy] = prices.contains(period) ? Json(prices[period].get<double>() * 100) : Json();
    }
    resource["capacity_limit"] = model["capacity_limit"];
    resource["transfer_enable"] = model["transfer_enable"];
    resource["speed_limit"] = model["speed_limit"];
    resource["device_limit"] = model["device_limit"];
    resource["show"] = model["show"].get<bool>();
    resource["sell"] = model["sell"].get<int>() != 0;
    resource["renew"] = model["renew"].get<bool>();
    resource["reset_traffic_method"] = model["reset_traffic_method"];
    resource["sort"] = model["sort"];
    resource["created_at"] = model["created_at"];
    resource["updated_at"] = model["updated_at"];
    return resource;
}

std::vector<Json> planModels() {
    return {demoPlanModel(),
            planModel(2, "基础套餐 Lite", 100, 2, Json{{"monthly", 8}, {"onetime", 60}, {"reset_traffic", 5}},
                      "### 入门之选\n\n- 每月 **100GB** 流量\n- 全球 20+ 节点\n- 2 台设备同时在线\n\n"
                      "[查看节点列表](https://status.example.com/nodes)",
                      Json::array({"入门"}), 2),
            planModel(3, "旗舰套餐 Max", 500, 5,
                      Json{{"monthly", 30},
                           {"quarterly", 85},
                           {"half_yearly", 160},
                           {"yearly", 300},
                           {"two_yearly", 560},
                           {"three_yearly", 780},
                           {"reset_traffic", 20}},
                      R"([{"feature":"每月 500GB 流量","support":true},{"feature":"IPLC 专线全覆盖","support":true},)"
                      R"({"feature":"流媒体与游戏加速","support":true},{"feature":"5 台设备同时在线","support":true}])",
                      Json::array({"IPLC", "游戏加速"}), 3)};
}

// An order as OrderResource gives it (Xboard app/Http/Resources/OrderResource.php):
// the Order row with the period in its legacy name and the plan as a
// PlanResource. total_amount is what is left to pay in cents once the
// balance and a coupon's discount are taken off.
Json order(int id, std::int64_t userId, const Json& orderPlan, const std::string& period, const std::string& tradeNo,
           int totalAmount, Json discountAmount, Json balanceAmount, int status, std::int64_t createdAt) {
    const bool paid = status == 3;
    const bool paidOnline = paid && totalAmount > 0;
    return Json{{"id", id},
                {"invite_user_id", nullptr},
                {"user_id", userId},
                {"plan_id", orderPlan["id"]},
                {"coupon_id", discountAmount.is_null() ? Json() : Json(2)},
                {"payment_id", paidOnline ? Json(1) : Json()},
                {"type", 1},
                {"period", period},
                {"trade_no", tradeNo},
                {"callback_no", paidOnline ? Json("4200001983202501011234567890") : Json()},
                {"total_amount", totalAmount},
                {"handling_amount", nullptr},
                {"discount_amount", std::move(discountAmount)},
                {"surplus_amount", nullptr},
                {"refund_amount", nullptr},
                {"balance_amount", std::move(balanceAmount)},
                {"surplus_order_ids", nullptr},
                {"status", status},
                {"commission_status", 0},
                {"commission_balance", 0},
                {"actual_commission_balance", nullptr},
                {"paid_at", paid ? Json(createdAt + 95) : Json()},
                {"created_at", createdAt},
                {"updated_at", paid ? createdAt + 95 : createdAt},
                {"plan", planResource(orderPlan)}};
}

Json notice(int id, const std::string& title, const std::string& content, const std::string& tag,
            std::int64_t createdAt) {
    return Json{{"id", id},
                {"sort", nullptr},
                {"title", title},
                {"content", content},
                {"show", true},
                {"img_url", nullptr},
                {"tags", Json::array({tag})},
                {"created_at", createdAt},
                {"updated_at", createdAt}};
}

}  // namespace

nlohmann::ordered_json demoPlanModel() {
    return planModel(1, "标准套餐 Pro", 200, 3,
                     Json{{"monthly", 15}, {"quarterly", 42}, {"yearly", 150}, {"reset_traffic", 10}},
                     R"([{"feature":"每月 200GB 流量","support":true},{"feature":"IPLC 专线","support":true},)"
                     R"({"feature":"流媒体解锁","support":true},{"feature":"游戏加速","support":false}])",
                     Json::array({"IPLC", "流媒体解锁"}), 1);
}

nlohmann::ordered_json demoPlans() {
    Json plans = Json::array();
    for (const Json& model : planModels()) plans.push_back(planResource(model));
    return plans;
}

nlohmann::ordered_json demoOrders(std::int64_t userId) {
    const std::vector<Json> plans = planModels();
    return Json::array({order(5, userId, plans[0], "month_price", "2025121909413271925", 1500, nullptr, nullptr, 0,
                              1766108472),
                        order(4, userId, plans[0], "quarter_price", "2025100814220936517", 3780, Json(420), nullptr, 3,
                              1759904529),
                        order(3, userId, plans[0], "month_price", "2025090211075521348", 0, nullptr, Json(1500), 3,
                              1756782475),
                        order(2, userId, plans[0], "year_price", "2025010100231853406", 15000, nullptr, nullptr, 3,
                              1735690990),
                        order(1, userId, plans[1], "month_price", "2024121218094417832", 800, nullptr, nullptr, 2,
                              1734026984)});
}

nlohmann::ordered_json demoNotices() {
    // Newest first, as the panel orders notices without a sort value.
    return Json::array({
        notice(7, "元旦线路升级通知",
               "12 月 31 日 **02:00–04:00** 香港与日本线路升级，期间可能短暂断线。\n\n请在升级后**更新订阅**。", "维护",
               1766016000),
        notice(6, "客户端使用教程",
               "各平台的导入步骤见 [使用文档](https://docs.example.com/guide)，遇到问题请先查阅常见问题。", "教程",
               1764547200),
        notice(5, "新增新加坡与台湾节点", "## 新节点\n\n- 新加坡 03\n- 台湾 05\n\n已加入所有套餐。", "节点", 1761955200),
        notice(4, "双十一优惠", "年付套餐限时 **八折**，使用优惠码 `LUMOX11`。", "优惠", 1761868800),
        notice(3, "工单系统上线", "账户、支付与线路问题可在「工单」页提交，工作日 24 小时内回复。", "公告", 1748736000),
        notice(2, "流量重置说明", "每月 1 日 00:00（北京时间）重置流量，未用完的流量不累计。", "说明", 1740787200),
        notice(1, "欢迎使用 Lumox", "新用户可在「套餐」页选择适合你的方案；遇到问题请通过工单系统联系我们。", "公告",
               1735689600),
    });
}

}  // namespace lumox::standin

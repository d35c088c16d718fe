#include "account_data.hpp"

#include "demo_data.hpp"

#include <string>

namespace lumox::standin {
namespace {

using Json = nlohmann::ordered_json;

Json plan(int id, const std::string& name, int gigabytes, int devices, Json prices, const std::string& content,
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
                {"capacity_limit", 0},
                {"created_at", 1735689600},
                {"updated_at", 1764547200}};
}

// An order row as the panel keeps it, with the period in the older naming
// the user routes still answer with, and the plan it is for.
Json order(int id, std::int64_t userId, const Json& orderPlan, const std::string& period, const std::string& tradeNo,
           int totalAmount, int status, std::int64_t createdAt) {
    const bool paid = status == 3;
    return Json{{"id", id},
                {"invite_user_id", nullptr},
                {"user_id", userId},
                {"plan_id", orderPlan["id"]},
                {"coupon_id", nullptr},
                {"payment_id", paid ? Json(1) : Json()},
                {"type", 1},
                {"period", period},
                {"trade_no", tradeNo},
                {"callback_no", paid ? Json("4200001983202501011234567890") : Json()},
                {"total_amount", totalAmount},
                {"handling_amount", nullptr},
                {"discount_amount", nullptr},
                {"surplus_amount", nullptr},
                {"refund_amount", nullptr},
                {"balance_amount", nullptr},
                {"surplus_order_ids", nullptr},
                {"status", status},
                {"commission_status", 0},
                {"commission_balance", 0},
                {"actual_commission_balance", nullptr},
                {"paid_at", paid ? Json(createdAt + 95) : Json()},
                {"created_at", createdAt},
                {"updated_at", paid ? createdAt + 95 : createdAt},
                {"plan", orderPlan}};
}

}  // namespace

nlohmann::ordered_json demoPlans() {
    return Json::array(
        {demoPlan(),
         plan(2, "基础套餐 Lite", 100, 2,
              Json{{"monthly", 8}, {"quarterly", 22}, {"yearly", 80}, {"reset_traffic", 5}},
              "<p>每月 100GB 流量</p>\n<ul><li>全球 20+ 节点</li><li>2 台设备同时在线</li></ul>", Json::array({"入门"}), 2),
         plan(3, "旗舰套餐 Max", 500, 5,
              Json{{"monthly", 30}, {"quarterly", 85}, {"half_yearly", 160}, {"yearly", 300}, {"reset_traffic", 20}},
              "<p>每月 500GB 流量</p>\n<ul><li>IPLC 专线全覆盖</li><li>流媒体与游戏加速</li><li>5 台设备同时在线</li></ul>",
              Json::array({"IPLC", "游戏加速"}), 3)});
}

nlohmann::ordered_json demoOrders(std::int64_t userId) {
    const Json plans = demoPlans();
    return Json::array({order(3, userId, plans[0], "month_price", "2025121909413271925", 1500, 0, 1766108472),
                        order(2, userId, plans[0], "year_price", "2025010100231853406", 15000, 3, 1735690990),
                        order(1, userId, plans[1], "month_price", "2024121218094417832", 800, 2, 1734026984)});
}

nlohmann::ordered_json demoNotices() {
    return Json::array(
        {Json{{"id", 2},
              {"sort", nullptr},
              {"title", "元旦线路升级通知"},
              {"content", "12 月 31 日 02:00–04:00 香港与日本线路升级，期间可能短暂断线，请在升级后更新订阅。"},
              {"show", true},
              {"img_url", nullptr},
              {"tags", Json::array({"维护"})},
              {"created_at", 1766016000},
              {"updated_at", 1766016000}},
         Json{{"id", 1},
              {"sort", nullptr},
              {"title", "欢迎使用 Lumox"},
              {"content", "新用户可在「套餐」页选择适合你的方案；遇到问题请通过工单系统联系我们。"},
              {"show", true},
              {"img_url", nullptr},
              {"tags", Json::array({"公告"})},
              {"created_at", 1735689600},
              {"updated_at", 1735689600}}});
}

}  // namespace lumox::standin

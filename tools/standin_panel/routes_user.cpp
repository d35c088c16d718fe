#include "routes.hpp"

#include "account_data.hpp"
#include "panel_clock.hpp"
#include "panel_lang.hpp"
#include "subscription.hpp"
#include "tokens.hpp"

namespace lumox::standin {
namespace {

using Json = nlohmann::ordered_json;

Json optionalNumber(const std::optional<std::int64_t>& value) {
    return value ? Json(*value) : Json();
}

// Xboard app/Utils/Helper.php getSubscribeUrl: with no subscribe domain set,
// the site's own address and the short path (admin setting subscribe_path,
// "s"), which routes/web.php serves.
std::string subscribeUrl(const Call& call, const std::string& token) {
    return call.baseUrl + "/s/" + token;
}

// Xboard app/Http/Controllers/V1/User/UserController.php getSubscribe: the
// user's columns, the plan model only when there is a plan, the link and the
// days to the next traffic reset.
Json subscribeAnswer(const Call& call) {
    const Account& user = *call.user;
    const auto days = resetDays(user, call.now);
    Json data{{"plan_id", user.planId == 0 ? Json() : Json(user.planId)},
              {"token", user.subscribeToken},
              {"expired_at", optionalNumber(user.expiredAt)},
              {"u", user.upload},
              {"d", user.download},
              {"transfer_enable", user.transferEnable},
              {"email", user.email},
              {"uuid", user.uuid},
              {"device_limit", nullptr},
              {"speed_limit", nullptr},
              {"next_reset_at", user.planId == 0 ? Json() : Json(nextMonthlyReset(call.now))}};
    if (user.planId != 0) data["plan"] = demoPlanModel();
    data["subscribe_url"] = subscribeUrl(call, user.subscribeToken);
    data["reset_day"] = optionalNumber(days);
    return data;
}

}  // namespace

void addUserRoutes(Router& router, PanelState& state, const SiteSettings& site) {
    router.add("GET", "/api/v1/user/info", Access::User, [](const Call& call, httplib::Response& response) {
        const Account& user = *call.user;
        sendSuccess(response, Json{
                                  {"email", user.email},
                                  {"transfer_enable", user.transferEnable},
                                  {"last_login_at", user.lastLoginAt},
                                  {"created_at", user.createdAt},
                                  {"banned", user.banned},
                                  {"remind_expire", true},
                                  {"remind_traffic", true},
                                  {"expired_at", optionalNumber(user.expiredAt)},
                                  {"balance", user.balance},
                                  {"commission_balance", user.commissionBalance},
                                  {"plan_id", user.planId == 0 ? Json() : Json(user.planId)},
                                  {"discount", nullptr},
                                  {"commission_rate", nullptr},
                                  {"telegram_id", nullptr},
                                  {"uuid", user.uuid},
                                  {"avatar_url", "https://cdn.v2ex.com/gravatar/" + md5Hex(user.email) + "?s=64&d=identicon"},
                              });
    });

    router.add("GET", "/api/v1/user/getSubscribe", Access::User, [](const Call& call, httplib::Response& response) {
        sendSuccess(response, subscribeAnswer(call));
    });

    // UserController.php resetSecurity: a new UUID and subscription token;
    // the answer is the new link.
    router.add("GET", "/api/v1/user/resetSecurity", Access::User,
               [&state](const Call& call, httplib::Response& response) {
                   const auto account = state.resetSecurity(call.user->id, call.now);
                   if (!account) return sendFail(response, 400, translated(call.locale, "Reset failed"));
                   sendSuccess(response, subscribeUrl(call, account->subscribeToken));
               });

    // Xboard app/Http/Controllers/V1/User/CommController.php config, with the
    // admin settings' defaults besides the money.
    router.add("GET", "/api/v1/user/comm/config", Access::User, [&site](const Call&, httplib::Response& response) {
        sendSuccess(response, Json{{"is_telegram", 0},
                                   {"telegram_discuss_link", nullptr},
                                   {"stripe_pk", nullptr},
                                   {"withdraw_methods", Json::array({"支付宝", "USDT", "Paypal"})},
                                   {"withdraw_close", 0},
                                   {"currency", site.currency},
                                   {"currency_symbol", site.currencySymbol},
                                   {"commission_distribution_enable", 0},
                                   {"commission_distribution_l1", nullptr},
                                   {"commission_distribution_l2", nullptr},
                                   {"commission_distribution_l3", nullptr}});
    });
}

}  // namespace lumox::standin

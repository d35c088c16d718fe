#include "routes.hpp"

#include "demo_data.hpp"
#include "panel_clock.hpp"
#include "subscription.hpp"
#include "tokens.hpp"

namespace lumox::standin {

void addUserRoutes(Router& router) {
    router.add("GET", "/api/v1/user/info", Access::User, [](const Call& call, httplib::Response& response) {
        const Account& user = *call.user;
        sendSuccess(response,
                    nlohmann::ordered_json{
                        {"email", user.email},
                        {"transfer_enable", user.transferEnable},
                        {"last_login_at", user.lastLoginAt},
                        {"created_at", user.createdAt},
                        {"banned", false},
                        {"remind_expire", true},
                        {"remind_traffic", true},
                        {"expired_at", user.expiredAt},
                        {"balance", user.balance},
                        {"commission_balance", user.commissionBalance},
                        {"plan_id", user.planId},
                        {"discount", nullptr},
                        {"commission_rate", nullptr},
                        {"telegram_id", nullptr},
                        {"uuid", user.uuid},
                        {"avatar_url", "https://cdn.v2ex.com/gravatar/" + md5Hex(user.email) + "?s=64&d=identicon"},
                    });
    });

    router.add("GET", "/api/v1/user/getSubscribe", Access::User, [](const Call& call, httplib::Response& response) {
        const Account& user = *call.user;
        const auto days = resetDays(user, call.now);
        sendSuccess(response, nlohmann::ordered_json{
                                  {"plan_id", user.planId},
                                  {"token", user.subscribeToken},
                                  {"expired_at", user.expiredAt},
                                  {"u", user.upload},
                                  {"d", user.download},
                                  {"transfer_enable", user.transferEnable},
                                  {"email", user.email},
                                  {"uuid", user.uuid},
                                  {"device_limit", nullptr},
                                  {"speed_limit", nullptr},
                                  {"next_reset_at", nextMonthlyReset(call.now)},
                                  {"plan", demoPlan()},
                                  // The short link, as the panel hands it out by default.
                                  {"subscribe_url", call.baseUrl + "/s/" + user.subscribeToken},
                                  {"reset_day", days ? nlohmann::ordered_json(*days) : nlohmann::ordered_json()},
                              });
    });
}

}  // namespace lumox::standin

#include "routes.hpp"

namespace lumox::standin {

void addGuestRoutes(Router& router, const SiteSettings& site) {
    // The page asks this with a "_time_check" query to compare its clock with
    // the Date header; the query changes nothing.
    // Xboard app/Http/Controllers/V1/Guest/CommController.php: app_url is the
    // admin setting as it stands, null where none was set.
    router.add("GET", "/api/v1/guest/comm/config", Access::Anyone, [&site](const Call& call, httplib::Response& response) {
        sendSuccess(response, nlohmann::ordered_json{{"tos_url", call.baseUrl + "/tos"},
                                                     {"is_email_verify", 1},
                                                     {"is_invite_force", 0},
                                                     {"email_whitelist_suffix", 0},
                                                     {"is_captcha", 0},
                                                     {"captcha_type", "recaptcha"},
                                                     {"recaptcha_site_key", nullptr},
                                                     {"recaptcha_v3_site_key", nullptr},
                                                     {"recaptcha_v3_score_threshold", 0.5},
                                                     {"turnstile_site_key", nullptr},
                                                     {"app_description", "星河云 - 稳定高速的网络加速服务"},
                                                     {"app_url", site.withoutAppUrl ? nlohmann::ordered_json() : nlohmann::ordered_json(call.baseUrl)},
                                                     {"logo", nullptr},
                                                     {"is_recaptcha", 0}});
    });
}

}  // namespace lumox::standin

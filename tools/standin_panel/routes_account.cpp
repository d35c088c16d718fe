#include "routes.hpp"

#include "account_data.hpp"

namespace lumox::standin {

void addAccountRoutes(Router& router) {
    router.add("GET", "/api/v1/user/plan/fetch", Access::User, [](const Call&, httplib::Response& response) {
        sendSuccess(response, demoPlans());
    });
    router.add("GET", "/api/v1/user/order/fetch", Access::User, [](const Call& call, httplib::Response& response) {
        sendSuccess(response, demoOrders(call.user->id));
    });
    // The panel answers its notice list outside its usual envelope: the page
    // of notices and how many there are in all.
    router.add("GET", "/api/v1/user/notice/fetch", Access::User, [](const Call&, httplib::Response& response) {
        const nlohmann::ordered_json notices = demoNotices();
        sendJson(response, 200, nlohmann::ordered_json{{"data", notices}, {"total", notices.size()}});
    });
}

}  // namespace lumox::standin

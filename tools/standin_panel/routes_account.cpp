#include "routes.hpp"

#include "account_data.hpp"

#include <charconv>

namespace lumox::standin {

void addAccountRoutes(Router& router) {
    // Xboard app/Http/Controllers/V1/User/PlanController.php, OrderController.php
    router.add("GET", "/api/v1/user/plan/fetch", Access::User, [](const Call&, httplib::Response& response) {
        sendSuccess(response, demoPlans());
    });
    router.add("GET", "/api/v1/user/order/fetch", Access::User, [](const Call& call, httplib::Response& response) {
        sendSuccess(response, demoOrders(call.user->id));
    });
    // Xboard app/Http/Controllers/V1/User/NoticeController.php: outside the
    // usual envelope, the page of five notices that "current" asks for (the
    // first without one) and how many there are in all.
    router.add("GET", "/api/v1/user/notice/fetch", Access::User, [](const Call& call, httplib::Response& response) {
        constexpr std::size_t kPageSize = 5;
        const nlohmann::ordered_json notices = demoNotices();
        std::size_t current = 1;
        if (const auto asked = call.input.get("current")) {
            const auto [end, error] = std::from_chars(asked->data(), asked->data() + asked->size(), current);
            if (error != std::errc() || end != asked->data() + asked->size() || current == 0) current = 1;
        }
        nlohmann::ordered_json page = nlohmann::ordered_json::array();
        const std::size_t first = current - 1 < notices.size() ? (current - 1) * kPageSize : notices.size();
        for (std::size_t i = first; i < notices.size() && page.size() < kPageSize; ++i)
            page.push_back(notices[i]);
        sendJson(response, 200, nlohmann::ordered_json{{"data", page}, {"total", notices.size()}});
    });
}

}  // namespace lumox::standin

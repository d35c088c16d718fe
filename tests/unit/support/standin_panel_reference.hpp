#pragma once

#include <string_view>

// The panel's example answers, byte for byte as its server writes them
// (PHP json_encode without flags). Values that depend on the moment or the
// address a test panel listens on are replaced by the tests before comparing.
namespace lumox::testing::panel_reference {

// login-success.json
inline constexpr std::string_view kLoginSuccess = R"json({"status":"success","message":"\u64cd\u4f5c\u6210\u529f","data":{"token":"7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a","auth_data":"Bearer f4K9qL2mX7vR1tZ8wY3pN6sB0cH5dJ2gA9eU4iO78819adc7","is_admin":false},"error":null})json";

// login-fail.json
inline constexpr std::string_view kLoginFail = R"json({"status":"fail","message":"\u90ae\u7bb1\u6216\u5bc6\u7801\u9519\u8bef","data":null,"error":null})json";

// login-invalid-422.json
inline constexpr std::string_view kLoginInvalid = R"json({"message":"\u90ae\u7bb1\u683c\u5f0f\u4e0d\u6b63\u786e (and 1 more error)","errors":{"email":["\u90ae\u7bb1\u683c\u5f0f\u4e0d\u6b63\u786e"],"password":["\u5bc6\u7801\u5fc5\u987b\u5927\u4e8e 8 \u4e2a\u5b57\u7b26"]}})json";

// unauthenticated-403.json
inline constexpr std::string_view kUnauthenticated = R"json({"status":"fail","message":"\u672a\u767b\u5f55\u6216\u767b\u9646\u5df2\u8fc7\u671f","data":null,"error":null})json";

// user-info.json
inline constexpr std::string_view kUserInfo = R"json({"status":"success","message":"\u64cd\u4f5c\u6210\u529f","data":{"email":"alice@example.com","transfer_enable":214748364800,"last_login_at":1765872000,"created_at":1735689600,"banned":false,"remind_expire":true,"remind_traffic":true,"expired_at":1798732799,"balance":0,"commission_balance":1250,"plan_id":1,"discount":null,"commission_rate":null,"telegram_id":null,"uuid":"3f2a9c1e-5b7d-4e8a-9c6f-1d2e3f4a5b6c","avatar_url":"https:\/\/cdn.v2ex.com\/gravatar\/c160f8cc69a4f0bf2b0362752353d060?s=64&d=identicon"},"error":null})json";

// getSubscribe.json
inline constexpr std::string_view kGetSubscribe = R"json({"status":"success","message":"\u64cd\u4f5c\u6210\u529f","data":{"plan_id":1,"token":"7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a","expired_at":1798732799,"u":2684354560,"d":10898873794,"transfer_enable":214748364800,"email":"alice@example.com","uuid":"3f2a9c1e-5b7d-4e8a-9c6f-1d2e3f4a5b6c","device_limit":null,"speed_limit":null,"next_reset_at":1766851200,"plan":{"id":1,"group_id":1,"transfer_enable":200,"name":"\u6807\u51c6\u5957\u9910 Pro","prices":{"monthly":15,"quarterly":42,"yearly":150,"reset_traffic":10},"sell":1,"speed_limit":null,"device_limit":3,"show":true,"sort":1,"renew":true,"content":"<p>\u6bcf\u6708 200GB \u6d41\u91cf<\/p>\n<ul><li>IPLC \u4e13\u7ebf<\/li><li>\u6d41\u5a92\u4f53\u89e3\u9501<\/li><\/ul>","tags":["IPLC","\u6d41\u5a92\u4f53\u89e3\u9501"],"reset_traffic_method":null,"capacity_limit":0,"created_at":1735689600,"updated_at":1764547200},"subscribe_url":"https:\/\/sub.example.com\/s\/7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a","reset_day":12},"error":null})json";

// comm-config.json
inline constexpr std::string_view kCommConfig = R"json({"status":"success","message":"\u64cd\u4f5c\u6210\u529f","data":{"tos_url":"https:\/\/panel.example.com\/tos","is_email_verify":1,"is_invite_force":0,"email_whitelist_suffix":0,"is_captcha":0,"captcha_type":"recaptcha","recaptcha_site_key":null,"recaptcha_v3_site_key":null,"recaptcha_v3_score_threshold":0.5,"turnstile_site_key":null,"app_description":"\u661f\u6cb3\u4e91 - \u7a33\u5b9a\u9ad8\u901f\u7684\u7f51\u7edc\u52a0\u901f\u670d\u52a1","app_url":"https:\/\/panel.example.com","logo":null,"is_recaptcha":0},"error":null})json";

// ticket-fetch.json
inline constexpr std::string_view kTicketFetch = R"json({"status":"success","message":"\u64cd\u4f5c\u6210\u529f","data":[{"id":12,"level":1,"reply_status":1,"status":0,"subject":"\u9999\u6e2f\u8282\u70b9\u665a\u9ad8\u5cf0\u901f\u5ea6\u6162","message":null,"created_at":1765780000,"updated_at":1765866400,"user_id":1001},{"id":7,"level":0,"reply_status":1,"status":1,"subject":"\u5982\u4f55\u5728 Windows \u4e0a\u5bfc\u5165\u8ba2\u9605\uff1f","message":null,"created_at":1762000000,"updated_at":1762090000,"user_id":1001}],"error":null})json";

// ticket-detail.json
inline constexpr std::string_view kTicketDetail = R"json({"status":"success","message":"\u64cd\u4f5c\u6210\u529f","data":{"id":12,"level":1,"reply_status":1,"status":0,"subject":"\u9999\u6e2f\u8282\u70b9\u665a\u9ad8\u5cf0\u901f\u5ea6\u6162","message":[{"id":31,"ticket_id":12,"is_me":true,"message":"\u665a\u4e0a 8 \u70b9\u5230 11 \u70b9\uff0c\ud83c\udded\ud83c\uddf0 \u9999\u6e2f 01 \u5ef6\u8fdf 300ms+\uff0c\u6d4b\u901f\u53ea\u6709 2Mbps\u3002\r\n\u5ba2\u6237\u7aef\u65e5\u5fd7\u89c1\u9644\u56fe\u3002","created_at":1765780000,"updated_at":1765780000},{"id":32,"ticket_id":12,"is_me":false,"message":"\u60a8\u597d\uff0c\u665a\u9ad8\u5cf0\u7ebf\u8def\u62e5\u5835\uff0c\u5df2\u4e3a\u60a8\u8c03\u6574\u8def\u7531\uff0c\u8bf7\u66f4\u65b0\u8ba2\u9605\u540e\u518d\u8bd5 \ud83d\ude0a","created_at":1765800000,"updated_at":1765800000},{"id":33,"ticket_id":12,"is_me":true,"message":"\u66f4\u65b0\u540e\u597d\u591a\u4e86\uff0c\u8c22\u8c22\uff01","created_at":1765850000,"updated_at":1765850000},{"id":34,"ticket_id":12,"is_me":false,"message":"\u4e0d\u5ba2\u6c14\uff0c\u5982\u6709\u95ee\u9898\u968f\u65f6\u53cd\u9988\u3002","created_at":1765866400,"updated_at":1765866400}],"created_at":1765780000,"updated_at":1765866400,"user_id":1001},"error":null})json";

// ticket-action-ok.json
inline constexpr std::string_view kTicketActionOk = R"json({"status":"success","message":"\u64cd\u4f5c\u6210\u529f","data":true,"error":null})json";

// ticket-save-fail.json
inline constexpr std::string_view kTicketSaveFail = R"json({"status":"fail","message":"\u5b58\u5728\u672a\u5173\u95ed\u7684\u5de5\u5355","data":null,"error":null})json";

}  // namespace lumox::testing::panel_reference

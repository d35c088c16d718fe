#include "demo_data.hpp"

#include "panel_clock.hpp"
#include "text.hpp"

namespace lumox::standin {
namespace {

constexpr std::int64_t kSupportAgentId = 1;

}  // namespace

Account demoAccount(const PanelOptions& options, std::int64_t now) {
    Account account;
    account.id = 1001;
    account.email = lowercaseAscii(options.email);
    account.password = options.password;
    // Shaped as Xboard app/Utils/Helper.php makes them: guid() (32 hex digits)
    // for the token, guid(true) (a version-4 UUID) for the uuid.
    account.subscribeToken = "7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a";
    account.uuid = "3f2a9c1e-5b7d-4e8a-9c6f-1d2e3f4a5b6c";
    account.upload = 2684354560;
    account.download = 10898873794;
    // The plan's 200 GB in bytes (Xboard app/Services/UserService.php: the
    // plan's transfer_enable * 1073741824).
    account.transferEnable = 214748364800;
    if (!options.neverExpires) account.expiredAt = options.expiredAt.value_or(endOfDayAfter(now, 365));
    account.createdAt = 1735689600;
    account.lastLoginAt = 1765872000;
    account.balance = 0;
    account.commissionBalance = 1250;
    account.planId = options.withoutPlan ? 0 : 1;
    if (options.withoutPlan) account.transferEnable = 0;
    account.banned = options.banned;
    return account;
}

std::vector<Ticket> demoTickets(std::int64_t userId) {
    // Status 0 open, 1 closed (Xboard app/Models/Ticket.php STATUS_OPENING,
    // STATUS_CLOSED); level 0, 1 or 2 (app/Http/Requests/User/TicketSave.php).
    Ticket slow;
    slow.id = 12;
    slow.userId = userId;
    slow.subject = "香港节点晚高峰速度慢";
    slow.level = 1;
    slow.status = 0;
    slow.createdAt = 1765780000;
    slow.updatedAt = 1765866400;
    slow.messages = {
        {31, userId,
         "晚上 8 点到 11 点，\U0001F1ED\U0001F1F0 香港 01 延迟 300ms+，测速只有 2Mbps。\r\n客户端日志见附图。",
         1765780000},
        {32, kSupportAgentId, "您好，晚高峰线路拥堵，已为您调整路由，请更新订阅后再试 \U0001F60A", 1765800000},
        {33, userId, "更新后好多了，谢谢！", 1765850000},
        {34, kSupportAgentId, "不客气，如有问题随时反馈。", 1765866400},
    };

    Ticket guide;
    guide.id = 7;
    guide.userId = userId;
    guide.subject = "如何在 Windows 上导入订阅？";
    guide.level = 0;
    guide.status = 1;
    guide.createdAt = 1762000000;
    guide.updatedAt = 1762090000;
    guide.messages = {
        {18, userId, "请问在 Windows 上怎么导入订阅链接？", 1762000000},
        {19, kSupportAgentId, "在客户端的订阅页粘贴订阅链接并点击更新即可。", 1762090000},
    };
    return {slow, guide};
}

}  // namespace lumox::standin

#include "routes.hpp"

#include "panel_lang.hpp"

#include <charconv>

namespace lumox::standin {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::int64_t> parseId(const std::string& text) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

// A ticket as the panel lists it; `messages` only in the detail answer.
Json ticketJson(const Ticket& ticket, bool withMessages) {
    Json messages;
    if (withMessages) {
        messages = Json::array();
        for (const TicketMessage& message : ticket.messages)
            messages.push_back(Json{{"id", message.id},
                                    {"ticket_id", ticket.id},
                                    {"is_me", message.userId == ticket.userId},
                                    {"message", message.text},
                                    {"created_at", message.createdAt},
                                    {"updated_at", message.createdAt}});
    }
    // 0 waiting for support, 1 replied: set by whoever wrote last (Xboard
    // app/Services/TicketService.php, app/Models/Ticket.php REPLY_STATUS_*).
    const bool supportSpokeLast = !ticket.messages.empty() && ticket.messages.back().userId != ticket.userId;
    return Json{{"id", ticket.id},
                {"level", ticket.level},
                {"reply_status", supportSpokeLast ? 1 : 0},
                {"status", ticket.status},
                {"subject", ticket.subject},
                {"message", messages},
                {"created_at", ticket.createdAt},
                {"updated_at", ticket.updatedAt},
                {"user_id", ticket.userId}};
}

void fetchTickets(PanelState& state, const Call& call, httplib::Response& response) {
    const std::int64_t userId = call.user->id;
    // The panel treats "0" like no id: PHP reads it as false.
    if (const auto id = call.input.get("id"); id && *id != "0") {
        const auto ticketId = parseId(*id);
        const auto ticket = ticketId ? state.ticket(userId, *ticketId) : std::nullopt;
        // The panel loads the missing ticket's messages anyway and fails with 500.
        if (!ticket) return sendServerError(response);
        return sendSuccess(response, ticketJson(*ticket, true));
    }
    Json list = Json::array();
    for (const Ticket& ticket : state.tickets(userId)) list.push_back(ticketJson(ticket, false));
    sendSuccess(response, list);
}

void openTicket(PanelState& state, const Call& call, httplib::Response& response) {
    const auto subject = call.input.get("subject");
    const auto level = call.input.get("level");
    const auto message = call.input.get("message");
    std::vector<std::pair<std::string, std::string>> errors;
    if (!subject) errors.emplace_back("subject", translated(call.locale, "Ticket subject cannot be empty"));
    if (!level)
        errors.emplace_back("level", translated(call.locale, "Ticket level cannot be empty"));
    else if (*level != "0" && *level != "1" && *level != "2")
        errors.emplace_back("level", translated(call.locale, "Incorrect ticket level format"));
    if (!message) errors.emplace_back("message", translated(call.locale, "Message cannot be empty"));
    if (!errors.empty()) return sendValidationErrors(response, errors);
    const TicketOutcome outcome = state.openTicket(call.user->id, *subject, (*level)[0] - '0', *message, call.now);
    if (outcome == TicketOutcome::OpenTicketExists) return sendFail(response, 400, "存在未关闭的工单");
    sendSuccess(response, true);
}

void replyToTicket(PanelState& state, const Call& call, httplib::Response& response) {
    const auto id = call.input.get("id");
    const auto message = call.input.get("message");
    if (!id) return sendFail(response, 400, translated(call.locale, "Invalid parameter"));
    if (!message) return sendFail(response, 400, translated(call.locale, "Message cannot be empty"));
    const auto ticketId = parseId(*id);
    switch (ticketId ? state.reply(call.user->id, *ticketId, *message, call.now) : TicketOutcome::NotFound) {
    case TicketOutcome::Done: return sendSuccess(response, true);
    case TicketOutcome::Closed:
        return sendFail(response, 400, translated(call.locale, "The ticket is closed and cannot be replied"));
    case TicketOutcome::AwaitingSupport:
        return sendFail(response, 400, translated(call.locale, "Please wait for the technical enginneer to reply"));
    default: return sendFail(response, 400, translated(call.locale, "Ticket does not exist"));
    }
}

void closeTicket(PanelState& state, const Call& call, httplib::Response& response) {
    const auto id = call.input.get("id");
    // The panel answers a missing id with its fail envelope under HTTP 422.
    if (!id) return sendFail(response, 422, translated(call.locale, "Invalid parameter"));
    const auto ticketId = parseId(*id);
    if (!ticketId || state.close(call.user->id, *ticketId, call.now) != TicketOutcome::Done)
        return sendFail(response, 400, translated(call.locale, "Ticket does not exist"));
    sendSuccess(response, true);
}

}  // namespace

void addTicketRoutes(Router& router, PanelState& state) {
    const auto bind = [&state](void (*handler)(PanelState&, const Call&, httplib::Response&)) {
        return [&state, handler](const Call& call, httplib::Response& response) { handler(state, call, response); };
    };
    router.add("GET", "/api/v1/user/ticket/fetch", Access::User, bind(fetchTickets));
    router.add("POST", "/api/v1/user/ticket/save", Access::User, bind(openTicket));
    router.add("POST", "/api/v1/user/ticket/reply", Access::User, bind(replyToTicket));
    router.add("POST", "/api/v1/user/ticket/close", Access::User, bind(closeTicket));
}

}  // namespace lumox::standin

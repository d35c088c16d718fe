#include "state.hpp"

#include "tokens.hpp"

#include <algorithm>

namespace lumox::standin {
namespace {

// Xboard app/Services/Auth/LoginService.php login: password_limit_count 5 and
// password_limit_expire 60 minutes; each wrong password stores the count anew
// for that long.
constexpr int kFailureLimit = 5;
constexpr std::int64_t kLockSeconds = 60 * 60;

}  // namespace

// Xboard app/Services/UserService.php isAvailable.
bool isAvailable(const Account& account, std::int64_t now) {
    return !account.banned && account.transferEnable != 0 && (!account.expiredAt || *account.expiredAt > now);
}

PanelState::PanelState(std::vector<Account> accounts, std::vector<Ticket> tickets)
    : accounts_(std::move(accounts)), tickets_(std::move(tickets)) {
    for (const Ticket& ticket : tickets_) {
        nextTicketId_ = std::max(nextTicketId_, ticket.id + 1);
        for (const TicketMessage& message : ticket.messages) nextMessageId_ = std::max(nextMessageId_, message.id + 1);
    }
}

LoginResult PanelState::login(const std::string& email, const std::string& password, std::int64_t now) {
    const std::lock_guard lock(mutex_);
    LoginResult result;
    auto failures = failedLogins_.find(email);
    if (failures != failedLogins_.end() && failures->second.until <= now) {
        failedLogins_.erase(failures);
        failures = failedLogins_.end();
    }
    if (failures != failedLogins_.end() && failures->second.count >= kFailureLimit) {
        result.outcome = LoginOutcome::TooManyFailures;
        return result;
    }
    const auto account = std::find_if(accounts_.begin(), accounts_.end(),
                                      [&](const Account& candidate) { return candidate.email == email; });
    if (account == accounts_.end()) return result;
    if (account->password != password) {
        FailedLogins& count = failedLogins_[email];
        ++count.count;
        count.until = now + kLockSeconds;
        return result;
    }
    account->lastLoginAt = now;
    std::string token = newSessionToken();
    sessions_[token] = Session{nextSessionId_++, account->id};
    result.outcome = LoginOutcome::Success;
    result.account = *account;
    result.authToken = std::move(token);
    return result;
}

// Sanctum's PersonalAccessToken::findToken, behind the sanctum guard of Xboard
// app/Http/Middleware/User.php: a "number|token" key must also match the number.
std::optional<Account> PanelState::accountForSession(const SessionKey& key) const {
    const std::lock_guard lock(mutex_);
    const auto session = sessions_.find(key.token);
    if (session == sessions_.end() || (key.id && *key.id != session->second.id)) return std::nullopt;
    for (const Account& account : accounts_)
        if (account.id == session->second.userId) return account;
    return std::nullopt;
}

std::optional<Account> PanelState::accountForSubscribeToken(const std::string& token) const {
    const std::lock_guard lock(mutex_);
    for (const Account& account : accounts_)
        if (account.subscribeToken == token) return account;
    return std::nullopt;
}

// Xboard app/Http/Controllers/V1/User/UserController.php resetSecurity: a new
// uuid (Helper::guid(true)) and subscription token (Helper::guid()).
std::optional<Account> PanelState::resetSecurity(std::int64_t userId, std::int64_t now) {
    const std::lock_guard lock(mutex_);
    const auto account =
        std::find_if(accounts_.begin(), accounts_.end(), [&](const Account& candidate) { return candidate.id == userId; });
    if (account == accounts_.end()) return std::nullopt;
    account->uuid = newUuid();
    account->subscribeToken = newSubscribeToken(now);
    return *account;
}

// Xboard app/Http/Controllers/V1/User/TicketController.php fetch: the user's
// tickets by created_at DESC.
std::vector<Ticket> PanelState::tickets(std::int64_t userId) const {
    const std::lock_guard lock(mutex_);
    std::vector<Ticket> result;
    std::copy_if(tickets_.begin(), tickets_.end(), std::back_inserter(result),
                 [&](const Ticket& ticket) { return ticket.userId == userId; });
    std::stable_sort(result.begin(), result.end(),
                     [](const Ticket& a, const Ticket& b) { return a.createdAt > b.createdAt; });
    return result;
}

std::optional<Ticket> PanelState::ticket(std::int64_t userId, std::int64_t ticketId) const {
    const std::lock_guard lock(mutex_);
    for (const Ticket& ticket : tickets_)
        if (ticket.id == ticketId && ticket.userId == userId) return ticket;
    return std::nullopt;
}

Ticket* PanelState::findTicket(std::int64_t userId, std::int64_t ticketId) {
    for (Ticket& ticket : tickets_)
        if (ticket.id == ticketId && ticket.userId == userId) return &ticket;
    return nullptr;
}

// Xboard app/Services/TicketService.php createTicket: refused while the user
// has a ticket with status 0.
TicketOutcome PanelState::openTicket(std::int64_t userId, const std::string& subject, int level,
                                     const std::string& message, std::int64_t now) {
    const std::lock_guard lock(mutex_);
    const bool hasOpen = std::any_of(tickets_.begin(), tickets_.end(), [&](const Ticket& ticket) {
        return ticket.userId == userId && ticket.status == 0;
    });
    if (hasOpen) return TicketOutcome::OpenTicketExists;
    Ticket ticket;
    ticket.id = nextTicketId_++;
    ticket.userId = userId;
    ticket.subject = subject;
    ticket.level = level;
    ticket.createdAt = now;
    ticket.updatedAt = now;
    ticket.messages.push_back({nextMessageId_++, userId, message, now});
    tickets_.push_back(std::move(ticket));
    return TicketOutcome::Done;
}

// Xboard app/Http/Controllers/V1/User/TicketController.php reply: refused on a
// closed ticket, and while the last message is the user's, as a site with
// ticket_must_wait_reply set.
TicketOutcome PanelState::reply(std::int64_t userId, std::int64_t ticketId, const std::string& message,
                                std::int64_t now) {
    const std::lock_guard lock(mutex_);
    Ticket* ticket = findTicket(userId, ticketId);
    if (!ticket) return TicketOutcome::NotFound;
    if (ticket->status != 0) return TicketOutcome::Closed;
    if (!ticket->messages.empty() && ticket->messages.back().userId == userId) return TicketOutcome::AwaitingSupport;
    ticket->messages.push_back({nextMessageId_++, userId, message, now});
    ticket->updatedAt = now;
    return TicketOutcome::Done;
}

// Xboard app/Http/Controllers/V1/User/TicketController.php close: STATUS_CLOSED.
TicketOutcome PanelState::close(std::int64_t userId, std::int64_t ticketId, std::int64_t now) {
    const std::lock_guard lock(mutex_);
    Ticket* ticket = findTicket(userId, ticketId);
    if (!ticket) return TicketOutcome::NotFound;
    ticket->status = 1;
    ticket->updatedAt = now;
    return TicketOutcome::Done;
}

}  // namespace lumox::standin

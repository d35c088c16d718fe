#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumox::standin {

struct Account {
    std::int64_t id = 0;
    std::string email;  // lower case
    std::string password;
    std::string subscribeToken;  // 32 hex digits
    std::string uuid;
    std::int64_t upload = 0;
    std::int64_t download = 0;
    std::int64_t transferEnable = 0;
    std::optional<std::int64_t> expiredAt;  // none: never expires
    std::int64_t createdAt = 0;
    std::int64_t lastLoginAt = 0;
    std::int64_t balance = 0;
    std::int64_t commissionBalance = 0;
    std::int64_t planId = 0;  // 0: no plan
    bool banned = false;
};

// Whether the panel serves the account's subscription: not banned, with
// traffic, and not expired (Xboard app/Services/UserService.php isAvailable).
bool isAvailable(const Account& account, std::int64_t now);

struct TicketMessage {
    std::int64_t id = 0;
    std::int64_t userId = 0;  // the ticket's owner, or a support agent
    std::string text;
    std::int64_t createdAt = 0;
};

struct Ticket {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::string subject;
    int level = 0;   // 0 low, 1 medium, 2 high
    int status = 0;  // 0 open, 1 closed
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::vector<TicketMessage> messages;
};

// A session credential: the plain-text token, with the session's number when
// it was given in the "number|token" form.
struct SessionKey {
    std::optional<std::int64_t> id;
    std::string token;
};

enum class LoginOutcome { Success, WrongCredentials, TooManyFailures };

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::WrongCredentials;
    Account account;        // on success
    std::string authToken;  // on success: the new session's plain-text token
};

enum class TicketOutcome { Done, NotFound, OpenTicketExists, Closed, AwaitingSupport };

// Accounts, login sessions, failed-login counts and tickets, kept in memory.
// Every member may be called from any thread; answers are copies.
class PanelState {
public:
    PanelState(std::vector<Account> accounts, std::vector<Ticket> tickets);

    // Five wrong passwords for an address lock it for an hour, counted from
    // the last one; an unknown address is refused without counting.
    LoginResult login(const std::string& email, const std::string& password, std::int64_t now);

    std::optional<Account> accountForSession(const SessionKey& key) const;
    std::optional<Account> accountForSubscribeToken(const std::string& token) const;
    // A new subscription token and UUID for the user; the old token stops
    // working. Gives the account as it is now, none for an unknown user.
    std::optional<Account> resetSecurity(std::int64_t userId, std::int64_t now);

    std::vector<Ticket> tickets(std::int64_t userId) const;  // newest first
    std::optional<Ticket> ticket(std::int64_t userId, std::int64_t ticketId) const;
    TicketOutcome openTicket(std::int64_t userId, const std::string& subject, int level, const std::string& message,
                             std::int64_t now);
    // Refused while the user's own message is the last one: support answers first.
    TicketOutcome reply(std::int64_t userId, std::int64_t ticketId, const std::string& message, std::int64_t now);
    TicketOutcome close(std::int64_t userId, std::int64_t ticketId, std::int64_t now);

private:
    struct Session {
        std::int64_t id = 0;
        std::int64_t userId = 0;
    };
    struct FailedLogins {
        int count = 0;
        std::int64_t until = 0;
    };

    Ticket* findTicket(std::int64_t userId, std::int64_t ticketId);

    mutable std::mutex mutex_;
    std::vector<Account> accounts_;
    std::map<std::string, Session> sessions_;  // by plain-text token
    std::int64_t nextSessionId_ = 1;
    std::map<std::string, FailedLogins> failedLogins_;  // by address
    std::vector<Ticket> tickets_;
    std::int64_t nextTicketId_ = 1;
    std::int64_t nextMessageId_ = 1;
};

}  // namespace lumox::standin

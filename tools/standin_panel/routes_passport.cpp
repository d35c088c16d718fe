#include "routes.hpp"

#include "panel_lang.hpp"
#include "text.hpp"

#include <string_view>

namespace lumox::standin {
namespace {

// An address that the framework's strict e-mail rule takes: one "@", a local
// part of RFC 5322 atoms joined by dots, and a domain of dot-separated labels
// (Xboard app/Http/Requests/Passport/AuthLogin.php: 'email' => 'required|email:strict').
bool isStrictEmail(const std::string& text) {
    const auto at = text.find('@');
    if (at == std::string::npos || at != text.rfind('@')) return false;
    const std::string_view local(text.data(), at);
    const std::string_view domain(text.data() + at + 1, text.size() - at - 1);
    constexpr std::string_view atomExtras = "!#$%&'*+-/=?^_`{|}~";
    const auto isAlnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (local.empty() || local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
        return false;
    for (char c : local)
        if (!isAlnum(c) && c != '.' && atomExtras.find(c) == std::string_view::npos) return false;
    std::size_t start = 0;
    while (true) {
        const auto dot = domain.find('.', start);
        const std::string_view label = domain.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!isAlnum(c) && c != '-') return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

}  // namespace

void addPassportRoutes(Router& router, PanelState& state) {
    router.add("POST", "/api/v1/passport/auth/login", Access::Anyone,
               [&state](const Call& call, httplib::Response& response) {
                   const auto email = call.input.get("email");
                   const auto password = call.input.get("password");
                   // Xboard app/Http/Requests/Passport/AuthLogin.php rules and messages.
                   std::vector<std::pair<std::string, std::string>> errors;
                   if (!email)
                       errors.emplace_back("email", translated(call.locale, "Email can not be empty"));
                   else if (!isStrictEmail(*email))
                       errors.emplace_back("email", translated(call.locale, "Email format is incorrect"));
                   if (!password)
                       errors.emplace_back("password", translated(call.locale, "Password can not be empty"));
                   else if (characterCount(*password) < 8)
                       errors.emplace_back("password", translated(call.locale, "Password must be greater than 8 digits"));
                   if (!errors.empty()) return sendValidationErrors(response, errors);

                   // Xboard app/Services/Auth/LoginService.php login: 429 after too many
                   // wrong passwords (password_limit_expire, 60 minutes), else 400.
                   const LoginResult result = state.login(lowercaseAscii(*email), *password, call.now);
                   switch (result.outcome) {
                   case LoginOutcome::TooManyFailures: {
                       std::string message = translated(
                           call.locale, "There are too many password errors, please try again after :minute minutes.");
                       message.replace(message.find(":minute"), 7, "60");
                       return sendFail(response, 429, message);
                   }
                   case LoginOutcome::WrongCredentials:
                       return sendFail(response, 400, translated(call.locale, "Incorrect email or password"));
                   case LoginOutcome::Success:
                       // The session token goes out without its number, after "Bearer "
                       // (Xboard app/Services/AuthService.php generateAuthData, returned by
                       // app/Http/Controllers/V1/Passport/AuthController.php login).
                       return sendSuccess(response, nlohmann::ordered_json{{"token", result.account.subscribeToken},
                                                                           {"auth_data", "Bearer " + result.authToken},
                                                                           {"is_admin", false}});
                   }
               });
}

}  // namespace lumox::standin

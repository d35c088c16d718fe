#pragma once

#include "http_io.hpp"
#include "state.hpp"

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumox::standin {

// One request as a route handler sees it.
struct Call {
    const httplib::Request& request;
    const RequestInput& input;
    std::string baseUrl;          // "http://" and the Host the client used
    std::optional<Account> user;  // set on routes that require a login
    std::string pathRest;         // for prefix routes: the path after the prefix
    std::int64_t now = 0;
    std::string locale;  // the language of the panel's messages
};

using Handler = std::function<void(const Call&, httplib::Response&)>;

enum class Access { Anyone, User };

// The panel's routes. Answers GET routes to HEAD too, 405 for a known path
// asked with another method and 404 for any other path, and gives every
// answer a Date header. Access::User is the "user" middleware of Xboard
// app/Http/Routes/V1/UserRoute.php (app/Http/Middleware/User.php: the sanctum
// guard, else 403 "未登录或登陆已过期").
class Router {
public:
    Router(PanelState& state, std::uint16_t port, std::int64_t dateOffsetSeconds);

    void add(const std::string& method, const std::string& path, Access access, Handler handler);
    // Serves every path that starts with `prefix` and has more after it.
    void addPrefix(const std::string& method, const std::string& prefix, Handler handler);

    void install(httplib::Server& server) const;

private:
    struct Route {
        std::string method;
        std::string path;
        bool prefix = false;
        Access access = Access::Anyone;
        Handler handler;
    };

    void dispatch(const httplib::Request& request, httplib::Response& response) const;
    static bool matches(const Route& route, const std::string& path);

    PanelState& state_;
    std::uint16_t port_;
    std::int64_t dateOffsetSeconds_;
    std::vector<Route> routes_;
};

// The session an Authorization header names, as Laravel's bearerToken reads
// it: the text after its last "Bearer " (any case) up to a comma, in the token
// library's "number|token" form or bare. None without "Bearer ". Xboard
// app/Services/AuthService.php generateAuthData hands out the bare form;
// Sanctum's PersonalAccessToken::findToken takes both.
std::optional<SessionKey> sessionKeyFromAuthorization(const std::string& header);

}  // namespace lumox::standin

#include "router.hpp"

#include "panel_clock.hpp"
#include "panel_lang.hpp"
#include "text.hpp"

#include <charconv>

namespace lumox::standin {
namespace {

constexpr const char* kNotLoggedIn = "未登录或登陆已过期";

}  // namespace

std::optional<SessionKey> sessionKeyFromAuthorization(const std::string& header) {
    const auto position = lowercaseAscii(header).rfind("bearer ");
    if (position == std::string::npos) return std::nullopt;
    std::string token = header.substr(position + 7);
    if (const auto comma = token.find(','); comma != std::string::npos) token.resize(comma);
    SessionKey key;
    if (const auto bar = token.find('|'); bar != std::string::npos) {
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + bar, id);
        // Session numbers start at 1: one that does not read as a number names none.
        key.id = error == std::errc() && end == token.data() + bar ? id : 0;
        token = token.substr(bar + 1);
    }
    key.token = token;
    return key;
}

Router::Router(PanelState& state, std::uint16_t port, std::int64_t dateOffsetSeconds)
    : state_(state), port_(port), dateOffsetSeconds_(dateOffsetSeconds) {}

void Router::add(const std::string& method, const std::string& path, Access access, Handler handler) {
    routes_.push_back({method, path, false, access, std::move(handler)});
}

void Router::addPrefix(const std::string& method, const std::string& prefix, Handler handler) {
    routes_.push_back({method, prefix, true, Access::Anyone, std::move(handler)});
}

bool Router::matches(const Route& route, const std::string& path) {
    if (!route.prefix) return route.path == path;
    return path.size() > route.path.size() && path.compare(0, route.path.size(), route.path) == 0;
}

void Router::install(httplib::Server& server) const {
    const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        dispatch(request, response);
    };
    server.Get(".*", handle);
    server.Post(".*", handle);
    server.Put(".*", handle);
    server.Patch(".*", handle);
    server.Delete(".*", handle);
    server.Options(".*", handle);
    server.set_post_routing_handler([this](const httplib::Request&, httplib::Response& response) {
        response.set_header("Date", httpDate(unixNow() + dateOffsetSeconds_));
    });
}

void Router::dispatch(const httplib::Request& request, httplib::Response& response) const {
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    // The framework matches routes on the path without trailing slashes.
    std::string path = request.path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::vector<std::string> allowed;
    for (const Route& route : routes_) {
        if (!matches(route, path)) continue;
        if (route.method != method) {
            allowed.push_back(route.method);
            if (route.method == "GET") allowed.push_back("HEAD");
            continue;
        }
        const RequestInput input(request);
        const std::string host = request.get_header_value("Host");
        Call call{.request = request,
                  .input = input,
                  .baseUrl = "http://" + (host.empty() ? "127.0.0.1:" + std::to_string(port_) : host),
                  .user = std::nullopt,
                  .pathRest = route.prefix ? path.substr(route.path.size()) : std::string(),
                  .now = unixNow(),
                  .locale = requestLocale(request)};
        if (route.access == Access::User) {
            // The sanctum guard reads only the Authorization header (Xboard
            // config/auth.php, app/Http/Middleware/User.php); its message is not translated.
            if (const auto key = sessionKeyFromAuthorization(request.get_header_value("Authorization")))
                call.user = state_.accountForSession(*key);
            if (!call.user) return sendFail(response, 403, kNotLoggedIn);
        }
        return route.handler(call, response);
    }
    if (allowed.empty()) return sendRouteNotFound(response, request.path);
    sendMethodNotAllowed(response, request.method, request.path, allowed);
}

}  // namespace lumox::standin

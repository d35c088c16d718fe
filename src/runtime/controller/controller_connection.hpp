#pragma once

#include "platform/http/http_session.hpp"
#include "platform/text/json_writer.hpp"
#include "runtime/controller/controller_reply.hpp"
#include "runtime/controller_secret.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumox {

// The core's REST controller at one address. Every request to it is made
// here: the address is the controller's base followed by a path, and the
// controller secret goes with it as a Bearer credential (mihomo
// hub/route/server.go, router and authentication). The clients of the
// controller's resources build their requests on it.
class ControllerConnection {
public:
    static constexpr auto requestTimeout = std::chrono::milliseconds(10000);

    ControllerConnection(std::string baseURL, const ControllerSecret& secret, HttpSession& session);

    // `target` is a path of the controller with its query, such as
    // "/configs?force=true". An address libcurl cannot take fails at once,
    // on the calling thread, with "bad URL"; a transfer that fails gives its
    // network error.

    // `body` goes as JSON; the answer is read as JSON whatever its status.
    void httpJSON(const std::string& method, std::string_view target, const std::optional<Json>& body,
                  std::function<void(ControllerResult)> completion) const;
    // The same request for callers that read the body themselves.
    void httpBody(const std::string& method, std::string_view target, std::chrono::milliseconds timeout,
                  std::function<void(ControllerBody)> completion) const;

    // For requests the session's plain answer suits (a stream, the delay
    // test's time-out): `method` on `target` with the authorization, and its
    // sending and cancelling.
    HttpRequest authorizedRequest(const std::string& method, std::string_view target,
                                  std::chrono::milliseconds timeout) const;
    TransferId send(HttpRequest request, HttpCompletion completion) const;
    void cancel(TransferId transfer) const;

    // A request the page addressed to the controller, sent to the address it
    // names with the secret in place of any Authorization field it carries,
    // and answered as the session answers it.
    void forward(HttpRequest request, HttpCompletion completion) const;

private:
    HttpHeaders authorizationHeaders() const;
    // The authorized request, or nothing when its address cannot be formed.
    std::optional<HttpRequest> validRequest(const std::string& method, std::string_view target,
                                            std::chrono::milliseconds timeout) const;

    std::string base_;
    const ControllerSecret& secret_;
    HttpSession& session_;
};

}  // namespace lumox

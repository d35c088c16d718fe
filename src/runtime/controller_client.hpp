#pragma once

#include "platform/bridge_error.hpp"
#include "platform/diagnostic_log.hpp"
#include "platform/http_session.hpp"
#include "platform/json_writer.hpp"
#include "runtime/controller_secret.hpp"

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace lumox {

// A controller reply: success with the parsed JSON (true for an empty body)
// or failure. `status` is the HTTP status (0 without an answer); the generic
// request does not look at it, callers that must do.
struct ControllerResult {
    bool ok = false;
    Json value;
    BridgeError error;
    long status = 0;
};

// A reply's status, headers and body as they came, or why there is none.
using ControllerBody = std::variant<HttpResponse, BridgeError>;

// The only way of talking to the core's REST controller. Every request
// carries the controller secret as a Bearer credential.
class ControllerClient {
public:
    static constexpr auto requestTimeout = std::chrono::milliseconds(10000);
    static constexpr auto probeTimeout = std::chrono::milliseconds(800);
    static constexpr auto probePause = std::chrono::milliseconds(400);

    ControllerClient(std::string baseURL, const ControllerSecret& secret, DiagnosticLog& log,
                     HttpSession& session = HttpSession::shared());

    const std::string& base() const { return base_; }

    void httpJSON(const std::string& method, const std::string& urlString, const std::optional<Json>& body,
                  std::function<void(ControllerResult)> completion);
    // The same request for callers that read the body themselves.
    void httpBody(const std::string& method, const std::string& urlString, std::function<void(ControllerBody)> completion);
    void isControllerReady(std::function<void(bool)> completion);
    void waitForController(int maxMs, std::function<void(bool)> completion);
    void ensureProxyPorts(int httpPort, int socksPort, std::function<void()> completion);
    void closeConnections(std::function<void()> completion);

    // Authorization header for the controller, for callers that build their
    // own requests (the relay, the delay probe).
    HttpHeaders authorizationHeaders() const;

private:
    // A request to the controller with its authorization, `method` to `url`.
    HttpRequest authorizedRequest(const std::string& method, const std::string& url,
                                  std::chrono::milliseconds timeout) const;
    void pollUntil(std::chrono::steady_clock::time_point deadline, std::function<void(bool)> completion);

    std::string base_;
    const ControllerSecret& secret_;
    DiagnosticLog& log_;
    HttpSession& session_;
};

}  // namespace lumox

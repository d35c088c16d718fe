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

// A controller answer read as JSON: the parsed body (true for an empty
// body) and the HTTP status, which the generic request does not look at.
struct ControllerReply {
    long status = 0;
    Json value;
};

// A controller reply, or why there is none usable (no answer at all, or a
// body that is no JSON object or array).
using ControllerResult = std::variant<ControllerReply, BridgeError>;

// The error of a result that did not succeed: its own error, or for an
// answer outside 2xx the core's "message" (else "HTTP <status>") with the
// status as the code. Nothing for a 2xx answer.
std::optional<BridgeError> controllerError(const ControllerResult& result);

// The parsed body of a reply, whatever its status; none without a reply.
const Json* replyBody(const ControllerResult& result);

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

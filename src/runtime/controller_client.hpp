#pragma once

#include "platform/bridge_error.hpp"
#include "platform/diagnostic_log.hpp"
#include "platform/http_session.hpp"
#include "platform/json_writer.hpp"
#include "runtime/controller_secret.hpp"
#include "runtime/delay_reading.hpp"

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

// Who answers on the controller port: our core (its version, with our
// secret accepted), nobody, or some other program (another user's core with
// its own secret, any other server).
enum class ControllerProbe { ours, silent, foreign };

// How an answer to GET /version reads: the core answers 200 with
// {"meta":true,"version":...} (mihomo hub/route/server.go, version); a 401
// means another secret, anything else another program.
ControllerProbe classifyVersionReply(const HttpResult& result);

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
    void probeController(std::function<void(ControllerProbe)> completion);
    // Whether our core answers (the probe finds it).
    void isControllerReady(std::function<void(bool)> completion);
    // Probes until our core answers or `maxMs` have passed; another
    // program's answer ends the wait at once with false.
    void waitForController(int maxMs, std::function<void(bool)> completion);
    void closeConnections(std::function<void()> completion);

    // A controller answer that goes on (GET /traffic): `onPiece` receives the
    // body of a 2xx answer piece by piece as it arrives, on the session's
    // thread; `completion` runs once when the answer ends: the response (its
    // status; the body of an answer outside 2xx), or why it ended (closed,
    // the core gone, nothing received for `stallTimeout`).
    TransferId openStream(const std::string& path, std::chrono::seconds stallTimeout,
                          std::function<void(std::string_view piece)> onPiece, std::function<void(ControllerBody)> completion);
    // Ends a stream; its completion runs with a cancelled failure.
    void closeStream(TransferId stream);
    // The core's delay test of one proxy or group (for a group, through its
    // current member): GET /proxies/{name}/delay with the probe's time-out
    // and address, the name as one path segment.
    std::string delayURL(const std::string& name, const DelayProbe& probe) const;
    void measureDelay(const std::string& name, const DelayProbe& probe, std::function<void(DelayReading)> completion);

    // Authorization header for the controller, for callers that build their
    // own requests (the relay).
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

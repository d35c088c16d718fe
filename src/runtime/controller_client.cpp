/*
 * Builds the requests to the core's REST controller and turns their results into replies, errors,
 * probe verdicts or delay readings. Requests come from authorizedRequest, which adds the secret,
 * and go out on the borrowed session; results arrive through completions. httpJSON judges only
 * whether a body is usable, so a caller passes its result to controllerError to learn whether the
 * core agreed. Polling and closeConnections capture `this`, so the client must outlive them, as
 * must the secret, log and session it holds by reference.
 */
#include "runtime/controller_client.hpp"

#include "platform/address_parts.hpp"
#include "platform/global_queue.hpp"
#include "platform/json_bounds.hpp"
#include "platform/percent_encoding.hpp"

namespace lumox {

ControllerProbe classifyVersionReply(const HttpResult& result) {
    const auto* response = std::get_if<HttpResponse>(&result);
    // A failed transfer means nobody answered, while any HTTP answer, even a 401, proves that some
    // program holds the port. pollUntil depends on this split to know when waiting is pointless.
    if (!response) return ControllerProbe::silent;
    if (response->status != 200) return ControllerProbe::foreign;
    const Json body = parseJsonWithinDepth(response->body);
    // Covers text that is no JSON as well as arrays and bare values, so the find calls below work
    // on an object.
    if (!body.is_object()) return ControllerProbe::foreign;
    const auto meta = body.find("meta");
    const auto version = body.find("version");
    const bool mihomo = meta != body.end() && *meta == true && version != body.end() && version->is_string();
    return mihomo ? ControllerProbe::ours : ControllerProbe::foreign;
}

// A 400 with {"message":"bad mode"} gives code 400 and "bad mode". A 503 with an empty body holds
// the value true, which is no object, so it falls through to "HTTP 503".
std::optional<BridgeError> controllerError(const ControllerResult& result) {
    if (const auto* error = std::get_if<BridgeError>(&result)) return *error;
    const auto& reply = std::get<ControllerReply>(result);
    if (reply.status >= 200 && reply.status <= 299) return std::nullopt;
    if (reply.value.is_object()) {
        auto message = reply.value.find("message");
        if (message != reply.value.end() && message->is_string())
            return BridgeError::httpStatus(reply.status, message->get<std::string>());
    }
    return BridgeError::httpStatus(reply.status, "HTTP " + std::to_string(reply.status));
}

// The pointer leads into `result` and is good only as long as that result lives. A non-null
// pointer does not mean success, since the status is not looked at.
const Json* replyBody(const ControllerResult& result) {
    const auto* reply = std::get_if<ControllerReply>(&result);
    return reply ? &reply->value : nullptr;
}

ControllerClient::ControllerClient(std::string baseURL, const ControllerSecret& secret, DiagnosticLog& log,
                                   HttpSession& session)
    : base_(std::move(baseURL)), secret_(secret), log_(log), session_(session) {}

// Asks for the secret on each call instead of keeping a copy; the first call may therefore read or
// create the secret's file.
HttpHeaders ControllerClient::authorizationHeaders() const { return {{"Authorization", "Bearer " + secret_.value()}}; }

HttpRequest ControllerClient::authorizedRequest(const std::string& method, const std::string& url,
                                                std::chrono::milliseconds timeout) const {
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.timeout = timeout;
    request.headers = authorizationHeaders();
    return request;
}

void ControllerClient::httpJSON(const std::string& method, const std::string& urlString, const std::optional<Json>& body,
                                std::function<void(ControllerResult)> completion) {
    if (!isValidHttpURL(urlString)) {
        // Here the completion runs before httpJSON returns, so a caller must not hold a lock that
        // its completion also takes.
        completion(BridgeError::badURL());
        return;
    }
    HttpRequest request = authorizedRequest(method, urlString, requestTimeout);
    if (body) {
        if (auto text = writeJsonText(*body)) {
            request.headers.emplace_back("Content-Type", "application/json");
            request.body = std::move(*text);
        }
    }
    session_.send(std::move(request), [completion = std::move(completion)](HttpResult result) {
        if (const auto* failure = std::get_if<HttpFailure>(&result)) {
            completion(BridgeError::network(failure->code, failure->description));
            return;
        }
        const HttpResponse& response = std::get<HttpResponse>(result);
        if (response.body.empty()) {
            // An answer without a body, such as a 204, is still a reply. The status goes along
            // unjudged, so an empty 500 arrives here too and is left to controllerError.
            completion(ControllerReply{response.status, true});
            return;
        }
        Json parsed = parseJsonWithinDepth(response.body);
        // Bare values are refused although they parse: a body of `12` or `true` ends as
        // unreadableReply. A reply's value is thus an object, an array, or the true that marks an
        // empty body.
        if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
            completion(BridgeError::unreadableReply());
            return;
        }
        completion(ControllerReply{response.status, std::move(parsed)});
    });
}

void ControllerClient::httpBody(const std::string& method, const std::string& urlString,
                                std::function<void(ControllerBody)> completion) {
    if (!isValidHttpURL(urlString)) {
        completion(BridgeError::badURL());
        return;
    }
    HttpRequest request = authorizedRequest(method, urlString, requestTimeout);
    // The body is passed on unparsed and with any status, so a 500 arrives as a response; a
    // BridgeError here means the transfer itself failed.
    session_.send(std::move(request), [completion = std::move(completion)](HttpResult result) {
        if (auto* failure = std::get_if<HttpFailure>(&result)) {
            completion(BridgeError::network(failure->code, failure->description));
        } else {
            completion(std::move(std::get<HttpResponse>(result)));
        }
    });
}

TransferId ControllerClient::openStream(const std::string& path, std::chrono::seconds stallTimeout,
                                        std::function<void(std::string_view piece)> onPiece,
                                        std::function<void(ControllerBody)> completion) {
    // `path` is joined to the base as it stands and has to bring its own leading slash. The zero
    // leaves the endless answer without a total limit; stallTimeout watches for silence instead.
    HttpRequest request = authorizedRequest("GET", base_ + path, std::chrono::milliseconds(0));
    request.stallTimeout = stallTimeout;
    request.onBodyPiece = [onPiece = std::move(onPiece)](std::string_view piece) {
        onPiece(piece);
        // The same value goes back for every piece, so onPiece cannot end the stream; that takes
        // closeStream with the returned id.
        return true;
    };
    return session_.send(std::move(request), [completion = std::move(completion)](HttpResult result) {
        if (auto* failure = std::get_if<HttpFailure>(&result)) {
            completion(BridgeError::network(failure->code, failure->description));
        } else {
            completion(std::move(std::get<HttpResponse>(result)));
        }
    });
}

void ControllerClient::closeStream(TransferId stream) { session_.cancel(stream); }

void ControllerClient::probeController(std::function<void(ControllerProbe)> completion) {
    const std::string url = base_ + "/version";
    if (!isValidHttpURL(url)) {
        // An unusable base address reads as silent, so waitForController keeps trying until its
        // deadline before it reports false.
        completion(ControllerProbe::silent);
        return;
    }
    HttpRequest request = authorizedRequest("GET", url, probeTimeout);
    session_.send(std::move(request), [completion = std::move(completion)](HttpResult result) {
        completion(classifyVersionReply(result));
    });
}

void ControllerClient::isControllerReady(std::function<void(bool)> completion) {
    probeController([completion = std::move(completion)](ControllerProbe probe) { completion(probe == ControllerProbe::ours); });
}

void ControllerClient::waitForController(int maxMs, std::function<void(bool)> completion) {
    // The deadline is fixed once and handed unchanged from round to round. The steady clock keeps
    // a change of the system time from stretching or cutting the wait.
    pollUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs), std::move(completion));
}

void ControllerClient::pollUntil(std::chrono::steady_clock::time_point deadline, std::function<void(bool)> completion) {
    probeController([this, deadline, completion = std::move(completion)](ControllerProbe probe) mutable {
        if (probe != ControllerProbe::silent) {
            // A foreign answer ends the wait too, because more probes would only meet the same
            // program on the port.
            completion(probe == ControllerProbe::ours);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            // The deadline is checked between rounds and does not cut a probe short. When each
            // probe runs into its 800 ms time-out, a round takes 1200 ms, so maxMs 3000 sees
            // probes end at about 800, 2000 and 3200 ms and reports false after the third.
            completion(false);
        } else {
            // The pause is a delayed task, not a sleep, so the thread that delivered the answer is
            // free meanwhile. The completion moves along with each round, which is why both
            // lambdas are mutable.
            asyncAfter(probePause, globalQueue(),
                       [this, deadline, completion = std::move(completion)]() mutable { pollUntil(deadline, std::move(completion)); });
        }
    });
}

void ControllerClient::closeConnections(std::function<void()> completion) {
    httpJSON("DELETE", base_ + "/connections", std::nullopt,
             [this, completion = std::move(completion)](const ControllerResult& result) {
                 if (const auto* error = std::get_if<BridgeError>(&result)) {
                     log_.append("native.connections.close.error: " + error->description);
                 } else {
                     log_.append("native.connections.closed");
                 }
                 // Runs after a failure as well and carries no result, so callers go on either way
                 // and the log is the only trace of an error.
                 completion();
             });
}

std::string ControllerClient::delayURL(const std::string& name, const DelayProbe& probe) const {
    // The name is encoded so that one like A/B stays a single path segment, and the test address
    // so that an & inside it does not start a new parameter. The timeout sent here is the core's
    // own limit for the test; measureDelay limits the wait for the answer separately with
    // requestTimeout.
    return base_ + "/proxies/" + percentEncodePathComponent(name) + "/delay?timeout=" +
           std::to_string(probe.coreTimeout.count()) + "&url=" + percentEncodeQueryValue(probe.url);
}

void ControllerClient::measureDelay(const std::string& name, const DelayProbe& probe,
                                    std::function<void(DelayReading)> completion) {
    const std::string url = delayURL(name, probe);
    if (!isValidHttpURL(url)) {
        // A refused address is reported as a reading with only its message set, so callers handle
        // one type for every outcome.
        DelayReading refused;
        refused.message = BridgeError::badURL().description;
        completion(std::move(refused));
        return;
    }
    // The raw result goes to readDelayReply, failures included, so a transfer that broke off also
    // ends as a reading.
    session_.send(authorizedRequest("GET", url, probe.requestTimeout),
                  [completion = std::move(completion)](HttpResult result) { completion(readDelayReply(result)); });
}

}  // namespace lumox

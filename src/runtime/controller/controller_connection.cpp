/*
 * Forms the requests to the core's controller and turns the session's results into replies or
 * errors. httpJSON and httpBody share validRequest and translate transfer failures into
 * BridgeError, while send and forward hand the session's own result through. The secret is held by
 * reference and read again for each request. The reply lambdas capture only the caller's
 * completion, not the connection.
 */
#include "runtime/controller/controller_connection.hpp"

#include "platform/http/address_parts.hpp"
#include "platform/text/json_bounds.hpp"

#include <algorithm>

namespace lumox {

ControllerConnection::ControllerConnection(std::string baseURL, const ControllerSecret& secret, HttpSession& session)
    : base_(std::move(baseURL)), secret_(secret), session_(session) {}

HttpHeaders ControllerConnection::authorizationHeaders() const { return {{"Authorization", "Bearer " + secret_.value()}}; }

HttpRequest ControllerConnection::authorizedRequest(const std::string& method, std::string_view target,
                                                    std::chrono::milliseconds timeout) const {
    HttpRequest request;
    request.method = method;
    // Base and target are simply joined: the target brings its leading slash, and a base ending in
    // one would give "//configs".
    request.url = base_ + std::string(target);
    request.timeout = timeout;
    request.headers = authorizationHeaders();
    return request;
}

std::optional<HttpRequest> ControllerConnection::validRequest(const std::string& method, std::string_view target,
                                                              std::chrono::milliseconds timeout) const {
    HttpRequest request = authorizedRequest(method, target, timeout);
    // Checked after joining, so that base and target are judged as one address.
    if (!isValidHttpURL(request.url)) return std::nullopt;
    return request;
}

TransferId ControllerConnection::send(HttpRequest request, HttpCompletion completion) const {
    return session_.send(std::move(request), std::move(completion));
}

void ControllerConnection::cancel(TransferId transfer) const { session_.cancel(transfer); }

void ControllerConnection::httpJSON(const std::string& method, std::string_view target, const std::optional<Json>& body,
                                    std::function<void(ControllerResult)> completion) const {
    auto request = validRequest(method, target, requestTimeout);
    if (!request) {
        completion(BridgeError::badURL());
        return;
    }
    if (body) {
        if (auto text = writeJsonText(*body)) {
            request->headers.emplace_back("Content-Type", "application/json");
            request->body = std::move(*text);
        }
    }
    session_.send(std::move(*request), [completion = std::move(completion)](HttpResult result) {
        if (const auto* failure = std::get_if<HttpFailure>(&result)) {
            completion(BridgeError::network(failure->code, failure->description));
            return;
        }
        const HttpResponse& response = std::get<HttpResponse>(result);
        // An empty text is not valid JSON, so without this branch a 204 answer, as given to a
        // selection or a reload, would be reported as unreadable.
        if (response.body.empty()) {
            completion(ControllerReply{response.status, true});
            return;
        }
        Json parsed = parseJsonWithinDepth(response.body);
        // A discarded value is how the JSON library marks text it could not parse. Bare scalars
        // are refused as well, so a body of `true` is an error and a reply holding true can only
        // mean an empty body.
        if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
            completion(BridgeError::unreadableReply());
            return;
        }
        // The status is passed on unjudged: a 404 with a JSON message ends up here as a reply, and
        // controllerError is what turns it into an error.
        completion(ControllerReply{response.status, std::move(parsed)});
    });
}

void ControllerConnection::httpBody(const std::string& method, std::string_view target, std::chrono::milliseconds timeout,
                                    std::function<void(ControllerBody)> completion) const {
    auto request = validRequest(method, target, timeout);
    if (!request) {
        completion(BridgeError::badURL());
        return;
    }
    session_.send(std::move(*request), [completion = std::move(completion)](HttpResult result) {
        if (auto* failure = std::get_if<HttpFailure>(&result)) {
            completion(BridgeError::network(failure->code, failure->description));
        } else {
            // The response is moved out whole, with no parsing and no look at the status; both are
            // left to the caller.
            completion(std::move(std::get<HttpResponse>(result)));
        }
    });
}

void ControllerConnection::forward(HttpRequest request, HttpCompletion completion) const {
    // The controller only accepts its secret; whatever the page sent is
    // replaced.
    std::erase_if(request.headers, [](const auto& field) { return equalsIgnoringASCIICase(field.first, "Authorization"); });
    // Added only after the erasure, which would otherwise remove this field too. Header names are
    // case-insensitive, so "authorization" is dropped just like "Authorization", as are repeated
    // fields.
    for (auto& field : authorizationHeaders()) request.headers.push_back(std::move(field));
    session_.send(std::move(request), std::move(completion));
}

}  // namespace lumox

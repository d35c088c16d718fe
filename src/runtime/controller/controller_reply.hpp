#pragma once

#include "platform/http/http_session.hpp"
#include "platform/text/json_writer.hpp"
#include "platform/vocabulary/bridge_error.hpp"

#include <optional>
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
// answer outside 2xx the core's "message" (mihomo hub/route/errors.go) else
// "HTTP <status>", with the status as the code. Nothing for a 2xx answer.
std::optional<BridgeError> controllerError(const ControllerResult& result);

// The parsed body of a reply, whatever its status; none without a reply.
const Json* replyBody(const ControllerResult& result);

// A reply's status, headers and body as they came, or why there is none.
using ControllerBody = std::variant<HttpResponse, BridgeError>;

}  // namespace lumox

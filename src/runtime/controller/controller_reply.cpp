/*
 * Lets callers judge a controller result by its status with controllerError, or read its body
 * regardless with readBody's counterpart, replyBody.
 */
#include "runtime/controller/controller_reply.hpp"

namespace lumox {

std::optional<BridgeError> controllerError(const ControllerResult& result) {
    if (const auto* error = std::get_if<BridgeError>(&result)) return *error;
    const auto& reply = std::get<ControllerReply>(result);
    if (reply.status >= 200 && reply.status <= 299) return std::nullopt;
    if (reply.value.is_object()) {
        auto message = reply.value.find("message");
        if (message != reply.value.end() && message->is_string())
            return BridgeError::httpStatus(reply.status, message->get<std::string>());
    }
    // Reached when the body has no text message: an empty 502 gives "HTTP 502".
    return BridgeError::httpStatus(reply.status, "HTTP " + std::to_string(reply.status));
}

const Json* replyBody(const ControllerResult& result) {
    const auto* reply = std::get_if<ControllerReply>(&result);
    // Points into `result`, so it must not outlive it.
    return reply ? &reply->value : nullptr;
}

}  // namespace lumox

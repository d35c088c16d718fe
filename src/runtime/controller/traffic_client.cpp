/*
 * Opens the core's endless traffic answer over the borrowed connection and hands each piece of it
 * to the caller. The id that openStream returns is what closeStream needs to cancel it.
 */
#include "runtime/controller/traffic_client.hpp"

namespace lumox {

TrafficClient::TrafficClient(const ControllerConnection& connection) : connection_(connection) {}

TransferId TrafficClient::openStream(std::chrono::seconds stallTimeout, std::function<void(std::string_view piece)> onPiece,
                                     std::function<void(ControllerBody)> completion) const {
    // The answer has no natural end, so the request carries zero instead of a total time limit and
    // relies on stallTimeout to notice silence.
    HttpRequest request = connection_.authorizedRequest("GET", "/traffic", std::chrono::milliseconds(0));
    request.stallTimeout = stallTimeout;
    request.onBodyPiece = [onPiece = std::move(onPiece)](std::string_view piece) {
        onPiece(piece);
        return true;
    };
    return connection_.send(std::move(request), [completion = std::move(completion)](HttpResult result) {
        if (auto* failure = std::get_if<HttpFailure>(&result)) {
            completion(BridgeError::network(failure->code, failure->description));
        } else {
            completion(std::move(std::get<HttpResponse>(result)));
        }
    });
}

void TrafficClient::closeStream(TransferId stream) const { connection_.cancel(stream); }

}  // namespace lumox

/*
 * Reads and closes the core's connections through the shared ControllerConnection. Closing is best
 * effort, since its completion carries no outcome.
 */
#include "runtime/controller/connections_client.hpp"

namespace lumox {

ConnectionsClient::ConnectionsClient(const ControllerConnection& connection, DiagnosticLog& log)
    : connection_(connection), log_(log) {}

void ConnectionsClient::snapshot(std::function<void(ControllerResult)> completion) const {
    connection_.httpJSON("GET", "/connections", std::nullopt, std::move(completion));
}

void ConnectionsClient::closeConnections(std::function<void()> completion) const {
    // `this` is captured for the log, so the client must outlive the request.
    connection_.httpJSON("DELETE", "/connections", std::nullopt,
                         [this, completion = std::move(completion)](const ControllerResult& result) {
                             if (const auto* error = std::get_if<BridgeError>(&result)) {
                                 log_.append("native.connections.close.error: " + error->description);
                             } else {
                                 log_.append("native.connections.closed");
                             }
                             // Callers chain their next step on this, so skipping it after an
                             // error would leave a connect attempt hanging.
                             completion();
                         });
}

}  // namespace lumox

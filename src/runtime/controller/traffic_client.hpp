#pragma once

#include "runtime/controller/controller_connection.hpp"

#include <chrono>
#include <functional>
#include <string_view>

namespace lumox {

// The core's traffic stream (mihomo hub/route/server.go, traffic): GET
// /traffic answers with one JSON line a second that goes on until the client
// ends it.
class TrafficClient {
public:
    explicit TrafficClient(const ControllerConnection& connection);

    // `onPiece` receives the body of a 2xx answer piece by piece as it
    // arrives, on the session's thread; `completion` runs once when the
    // answer ends: the response (its status; the body of an answer outside
    // 2xx), or why it ended (closed, the core gone, nothing received for
    // `stallTimeout`).
    TransferId openStream(std::chrono::seconds stallTimeout, std::function<void(std::string_view piece)> onPiece,
                          std::function<void(ControllerBody)> completion) const;
    // Ends a stream; its completion runs with a cancelled failure.
    void closeStream(TransferId stream) const;

private:
    const ControllerConnection& connection_;
};

}  // namespace lumox

#pragma once

#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/controller/controller_connection.hpp"

#include <functional>

namespace lumox {

// The core's open connections (mihomo hub/route/connections.go).
class ConnectionsClient {
public:
    ConnectionsClient(const ControllerConnection& connection, DiagnosticLog& log);

    // GET /connections (getConnections): the open connections and the
    // core's byte totals ("uploadTotal", "downloadTotal").
    void snapshot(std::function<void(ControllerResult)> completion) const;

    // DELETE /connections (closeAllConnections): the connections made
    // through the previous node or mode end. The outcome is logged; the
    // completion runs either way.
    void closeConnections(std::function<void()> completion) const;

private:
    const ControllerConnection& connection_;
    DiagnosticLog& log_;
};

}  // namespace lumox

#pragma once

#include "platform/http/http_session.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/controller/configs_client.hpp"
#include "runtime/controller/connections_client.hpp"
#include "runtime/controller/controller_connection.hpp"
#include "runtime/controller/controller_reply.hpp"
#include "runtime/controller/proxies_client.hpp"
#include "runtime/controller/traffic_client.hpp"
#include "runtime/controller/version_client.hpp"
#include "runtime/controller_secret.hpp"

#include <string>

namespace lumox {

// The only way of talking to the core's REST controller: one small client
// per resource the client uses, laid out as mihomo's hub/route is (server.go:
// the authenticated router, /version and /traffic; proxies.go; configs.go;
// connections.go), all over one connection that forms every address and
// carries the controller secret as a Bearer credential.
class ControllerClient {
public:
    ControllerClient(std::string baseURL, const ControllerSecret& secret, DiagnosticLog& log,
                     HttpSession& session = HttpSession::shared());
    // The clients point at the connection inside.
    ControllerClient(const ControllerClient&) = delete;
    ControllerClient& operator=(const ControllerClient&) = delete;

    const ControllerConnection& connection() const { return connection_; }
    const VersionClient& version() const { return version_; }
    const ProxiesClient& proxies() const { return proxies_; }
    const ConfigsClient& configs() const { return configs_; }
    const ConnectionsClient& connections() const { return connections_; }
    const TrafficClient& traffic() const { return traffic_; }

private:
    ControllerConnection connection_;
    VersionClient version_;
    ProxiesClient proxies_;
    ConfigsClient configs_;
    ConnectionsClient connections_;
    TrafficClient traffic_;
};

}  // namespace lumox

#pragma once

#include "platform/diagnostic_log.hpp"
#include "runtime/controller_client.hpp"
#include "runtime/proxy_selection.hpp"

#include <functional>
#include <string>

namespace lumox {

// Asks the core to measure the delay of the remembered group's current node
// against a public probe endpoint; true when the node carries traffic.
class HealthCheck {
public:
    static constexpr auto requestTimeout = std::chrono::milliseconds(8000);

    HealthCheck(ControllerClient& controller, ProxySelection& selection, DiagnosticLog& log, std::string probeURL,
                HttpSession& session = HttpSession::shared());

    void checkSelectedProxyConnectivity(std::function<void(bool)> completion);

    // The delay request for a group.
    std::string delayURL(const std::string& group) const;

private:
    void measure(const std::string& group, std::function<void(bool)> completion);

    ControllerClient& controller_;
    ProxySelection& selection_;
    DiagnosticLog& log_;
    std::string probeURL_;
    HttpSession& session_;
};

// Percent-encodes a query value: everything but unreserved characters and
// ":/?@!$'()*,;" (as a URL's query component keeps them).
std::string percentEncodeQueryValue(std::string_view text);

}  // namespace lumox

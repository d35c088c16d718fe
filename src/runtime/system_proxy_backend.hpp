#pragma once

#include "platform/vocabulary/diagnostic_log.hpp"
#include "platform/vocabulary/ports.hpp"

#include <string_view>

namespace lumox {

// The host the operating system's proxy settings point at.
inline constexpr std::string_view proxyHost = "127.0.0.1";

// The local core's web (also used for secure web) and SOCKS ports.
struct ProxyPorts {
    int http = httpProxyPort;
    int socks = socksProxyPort;
};

// The operating system's own way of changing its proxy settings, one
// implementation per OS (src/os/darwin, src/os/linux), chosen once by the
// profile: everything SystemProxy changes goes through it.
class SystemProxyBackend {
public:
    virtual ~SystemProxyBackend() = default;

    // Points the settings at `ports` on proxyHost, or switches them off, and
    // logs the outcome. Synchronous; never throws for a failing program.
    virtual void setProxies(const ProxyPorts& ports, bool enabled, DiagnosticLog& log) const = 0;
};

}  // namespace lumox

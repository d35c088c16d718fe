#pragma once

#include "platform/system/platform_profile.hpp"
#include "runtime/system_proxy_backend.hpp"

namespace lumox {

// darwin: the sysproxy tool beside the core first (see applySysproxyTool),
// then the web, secure-web and SOCKS proxies of every enabled network
// service set (or switched off) with networksetup, in the order it lists
// them. A failed listing is logged and changes no service.
class NetworksetupProxyBackend final : public SystemProxyBackend {
public:
    explicit NetworksetupProxyBackend(Platform platform);

    void setProxies(const ProxyPorts& ports, bool enabled, DiagnosticLog& log) const override;

private:
    Platform platform_;
};

}  // namespace lumox

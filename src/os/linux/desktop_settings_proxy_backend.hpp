#pragma once

#include "platform/system/platform_profile.hpp"
#include "runtime/system_proxy_backend.hpp"

namespace lumox {

// linux: sets (or switches off) the proxy settings of each desktop present:
// GNOME (GSettings in the process, or gsettings) and KDE (kioslaverc written
// directly, or kwriteconfig).
class DesktopSettingsProxyBackend final : public SystemProxyBackend {
public:
    explicit DesktopSettingsProxyBackend(Platform platform);

    void setProxies(const ProxyPorts& ports, bool enabled, DiagnosticLog& log) const override;

private:
    Platform platform_;
};

}  // namespace lumox

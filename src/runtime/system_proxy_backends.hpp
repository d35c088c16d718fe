#pragma once

#include "platform/diagnostic_log.hpp"
#include "platform/ports.hpp"
#include "platform/platform_profile.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace lumox {

// The host the operating system's proxy settings point at.
inline constexpr std::string_view proxyHost = "127.0.0.1";

// The local core's web (also used for secure web) and SOCKS ports.
struct ProxyPorts {
    int http = httpProxyPort;
    int socks = socksProxyPort;
};

// One place whose proxy settings are changed as a unit by one program: a
// network service on darwin, a desktop's own proxy settings on linux.
struct ProxyService {
    std::string name;
    fs::path program;
    // The program's argument lists, run in this order.
    std::vector<std::vector<std::string>> runs;
};

// The lines of a program's output, split at line breaks and trimmed of white
// space, without the empty ones.
std::vector<std::string_view> nonEmptyTrimmedLines(std::string_view output);

// Runs every run of every service in order, all of them even when one fails,
// and logs per service `logPrefix` + "enable"/"disable" + ": " + name + "="
// + whether every run succeeded. Without services it logs `noServicesLine`.
void applyToProxyServices(const std::vector<ProxyService>& services, bool enabled, std::string_view logPrefix,
                          std::string_view noServicesLine, DiagnosticLog& log);

// darwin: the enabled network services that networksetup lists, in its
// order. A failed listing is logged and gives none.
std::vector<std::string> activeNetworkServices(const Platform& platform, DiagnosticLog& log);

// darwin: sets (or switches off) the web, secure-web and SOCKS proxies of
// every active network service with networksetup.
void setSystemProxyWithNetworksetup(const Platform& platform, const ProxyPorts& ports, DiagnosticLog& log,
                                    bool enabled);

// linux: sets (or switches off) the proxy settings of each desktop whose
// settings program is present: GNOME (gsettings) and KDE (kwriteconfig).
void setSystemProxyWithDesktopSettings(const Platform& platform, const ProxyPorts& ports, DiagnosticLog& log,
                                       bool enabled);

// The profile's own way of changing the per-service proxy settings.
void setOperatingSystemProxies(const Platform& platform, const ProxyPorts& ports, DiagnosticLog& log, bool enabled);

}  // namespace lumox

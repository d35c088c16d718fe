#pragma once

#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/system_proxy_backend.hpp"

#include <filesystem>

namespace lumox {

// darwin: the sysproxy tool shipped beside the core (`tool`, in the
// profile's libs folder) sets the system-wide web, secure-web and SOCKS
// proxies in one go. Turning on runs "-stop" and then one run per proxy and
// logs each run's outcome, or that the tool is missing; turning off runs
// "-stop" when the tool is there. Synchronous; a failing run is only logged.
void applySysproxyTool(const std::filesystem::path& tool, const ProxyPorts& ports, bool enabled, DiagnosticLog& log);

}  // namespace lumox

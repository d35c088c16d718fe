// darwin: the sysproxy tool, then the proxy settings of each enabled network
// service through networksetup.
#include "os/darwin/networksetup_proxy_backend.hpp"

#include "os/darwin/sysproxy_tool.hpp"
#include "platform/system/process.hpp"
#include "platform/vocabulary/redaction.hpp"
#include "runtime/proxy_services.hpp"

namespace lumox {
namespace {

// How much of a failed listing's output reaches the log.
constexpr std::size_t servicesErrorPreviewLimit = 180;

// The listing's non-empty lines without the tool's header line ("An asterisk
// (*) denotes …") and the disabled services (marked with "*").
std::vector<std::string> enabledServicesOf(std::string_view output) {
    std::vector<std::string> services;
    for (const std::string_view line : nonEmptyTrimmedLines(output)) {
        if (!line.starts_with("An asterisk") && !line.starts_with("*")) services.emplace_back(line);
    }
    return services;
}

std::vector<std::vector<std::string>> networksetupRuns(const std::string& service, const ProxyPorts& ports,
                                                       bool enabled) {
    if (!enabled) {
        // Only the states go off; the host and port entries stay as they were.
        return {
            {"-setwebproxystate", service, "off"},
            {"-setsecurewebproxystate", service, "off"},
            {"-setsocksfirewallproxystate", service, "off"},
        };
    }
    const std::string host(proxyHost);
    const std::string http = std::to_string(ports.http);
    return {
        {"-setwebproxy", service, host, http},
        {"-setwebproxystate", service, "on"},
        {"-setsecurewebproxy", service, host, http},
        {"-setsecurewebproxystate", service, "on"},
        {"-setsocksfirewallproxy", service, host, std::to_string(ports.socks)},
        {"-setsocksfirewallproxystate", service, "on"},
    };
}

// The enabled network services that networksetup lists, in its order. A
// failed listing is logged and gives none.
std::vector<std::string> activeNetworkServices(const Platform& platform, DiagnosticLog& log) {
    const ProcessOutput listing = runProcessOutput(platform.tool("networksetup"), {"-listallnetworkservices"});
    if (!listing.ok) {
        log.append("native.networksetup.services.error: " + firstCharacters(listing.output, servicesErrorPreviewLimit));
        return {};
    }
    return enabledServicesOf(listing.output);
}

}  // namespace

NetworksetupProxyBackend::NetworksetupProxyBackend(Platform platform) : platform_(std::move(platform)) {}

void NetworksetupProxyBackend::setProxies(const ProxyPorts& ports, bool enabled, DiagnosticLog& log) const {
    applySysproxyTool(platform_.libs / "sysproxy", ports, enabled, log);
    const fs::path networksetup = platform_.tool("networksetup");
    std::vector<ProxyService> services;
    for (auto& name : activeNetworkServices(platform_, log)) {
        auto runs = networksetupRuns(name, ports, enabled);
        services.push_back(programService(std::move(name), networksetup, std::move(runs)));
    }
    applyToProxyServices(services, enabled, "native.networksetup.", "native.networksetup.noServices", log);
}

}  // namespace lumox

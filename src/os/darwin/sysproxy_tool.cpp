#include "os/darwin/sysproxy_tool.hpp"

#include "platform/system/files.hpp"
#include "platform/system/process.hpp"

#include <string>

namespace lumox {
namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

// The tool's address form: "127.0.0.1:" followed by the port.
std::string toolAddress(int port) { return std::string(proxyHost) + ":" + std::to_string(port); }

}  // namespace

void applySysproxyTool(const std::filesystem::path& tool, const ProxyPorts& ports, bool enabled, DiagnosticLog& log) {
    if (!enabled) {
        if (fileExists(tool)) log.append(std::string("native.sysproxy.disable: stop=") + boolText(runProcess(tool, {"-stop"})));
        return;
    }
    if (!fileExists(tool)) {
        log.append("native.sysproxy.missing");
        return;
    }
    const bool stop = runProcess(tool, {"-stop"});
    const bool http = runProcess(tool, {"-http", toolAddress(ports.http)});
    const bool https = runProcess(tool, {"-https", toolAddress(ports.http)});
    const bool socks = runProcess(tool, {"-socks", toolAddress(ports.socks)});
    log.append(std::string("native.sysproxy.enable: stop=") + boolText(stop) + " http=" + boolText(http) +
               " https=" + boolText(https) + " socks=" + boolText(socks));
}

}  // namespace lumox

// linux: the desktops' own proxy settings. Each desktop whose settings
// program is present is one service of the per-service loop.
#include "runtime/desktop_settings_proxy_backend.hpp"

#include "platform/process.hpp"
#include "runtime/proxy_services.hpp"

#include <optional>
#include <unistd.h>

namespace lumox {
namespace {

constexpr std::string_view gnomeProxySchema = "org.gnome.system.proxy";

// GNOME keeps its proxy settings in GSettings; they exist when gsettings runs
// and knows the proxy schema.
bool hasGnomeProxySettings(const fs::path& gsettings) {
    const ProcessOutput schemas = runProcessOutput(gsettings, {"list-schemas"});
    if (!schemas.ok) return false;
    for (const std::string_view line : nonEmptyTrimmedLines(schemas.output)) {
        if (line == gnomeProxySchema) return true;
    }
    return false;
}

std::vector<std::vector<std::string>> gnomeRuns(const ProxyPorts& ports, bool enabled) {
    const std::string schema(gnomeProxySchema);
    if (!enabled) return {{"set", schema, "mode", "none"}};
    const std::string host(proxyHost);
    const std::string http = std::to_string(ports.http);
    return {
        {"set", schema, "mode", "manual"},
        {"set", schema + ".http", "host", host},
        {"set", schema + ".http", "port", http},
        {"set", schema + ".https", "host", host},
        {"set", schema + ".https", "port", http},
        {"set", schema + ".socks", "host", host},
        {"set", schema + ".socks", "port", std::to_string(ports.socks)},
    };
}

// KDE's configuration writer, the Plasma 6 one first.
std::optional<fs::path> kdeConfigWriter(const Platform& platform) {
    for (const char* name : {"kwriteconfig6", "kwriteconfig5"}) {
        const fs::path program = platform.tool(name);
        if (::access(program.c_str(), X_OK) == 0) return program;
    }
    return std::nullopt;
}

// KDE's proxy settings in kioslaverc, with the values its settings module
// writes: ProxyType 1 is a manual proxy, 0 none; addresses are
// "scheme://host port".
std::vector<std::vector<std::string>> kdeRuns(const ProxyPorts& ports, bool enabled) {
    const auto key = [](const std::string& name, const std::string& value) {
        return std::vector<std::string>{"--file", "kioslaverc", "--group", "Proxy Settings", "--key", name, value};
    };
    if (!enabled) return {key("ProxyType", "0")};
    const std::string host(proxyHost);
    const std::string http = "http://" + host + " " + std::to_string(ports.http);
    return {
        key("ProxyType", "1"),
        key("httpProxy", http),
        key("httpsProxy", http),
        key("socksProxy", "socks://" + host + " " + std::to_string(ports.socks)),
    };
}

}  // namespace

DesktopSettingsProxyBackend::DesktopSettingsProxyBackend(Platform platform) : platform_(std::move(platform)) {}

void DesktopSettingsProxyBackend::setProxies(const ProxyPorts& ports, bool enabled, DiagnosticLog& log) const {
    std::vector<ProxyService> desktops;
    const fs::path gsettings = platform_.tool("gsettings");
    if (hasGnomeProxySettings(gsettings)) desktops.push_back({"GNOME", gsettings, gnomeRuns(ports, enabled)});
    if (auto kwriteconfig = kdeConfigWriter(platform_)) desktops.push_back({"KDE", *kwriteconfig, kdeRuns(ports, enabled)});
    applyToProxyServices(desktops, enabled, "native.desktopProxy.", "native.desktopProxy.noBackends", log);
}

}  // namespace lumox

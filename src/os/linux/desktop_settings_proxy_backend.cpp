// linux: the desktops' own proxy settings. Each desktop whose settings are
// present is one service of the per-service loop. GNOME's keys are written
// through GSettings in this process and KDE's kioslaverc with one write of
// the file; the desktops' programs (gsettings, kwriteconfig) are the way
// where that cannot be done.
#include "os/linux/desktop_settings_proxy_backend.hpp"

#include "os/linux/gnome_proxy_settings.hpp"
#include "os/linux/gsettings_store.hpp"
#include "os/linux/kde_proxy_settings.hpp"
#include "platform/system/process.hpp"
#include "runtime/proxy_services.hpp"

#include <optional>
#include <unistd.h>

namespace lumox {
namespace {

constexpr std::string_view gnomeProxySchema = "org.gnome.system.proxy";

// Through gsettings, GNOME's proxy settings exist when the program runs and
// knows the proxy schema.
bool gsettingsKnowsProxySchema(const fs::path& gsettings) {
    const ProcessOutput schemas = runProcessOutput(gsettings, {"list-schemas"});
    if (!schemas.ok) return false;
    for (const std::string_view line : nonEmptyTrimmedLines(schemas.output)) {
        if (line == gnomeProxySchema) return true;
    }
    return false;
}

// GNOME: in this process when its settings store is at hand (dconf, or the
// keyfile backend) and knows the schemas; otherwise the gsettings program,
// which may reach a store this process does not (a dconf module it lacks).
std::optional<ProxyService> gnomeService(const Platform& platform, const ProxyPorts& ports, bool enabled) {
    auto changes = gnomeProxyChanges(ports, enabled);
    if (gsettingsStoreHasSchemas(schemasOf(changes))) {
        return ProxyService{"GNOME", [changes = std::move(changes)] { return writeGSettings(changes); }};
    }
    const fs::path gsettings = platform.tool("gsettings");
    if (!gsettingsKnowsProxySchema(gsettings)) return std::nullopt;
    return programService("GNOME", gsettings, gsettingsRuns(changes));
}

// KDE's configuration writer, the Plasma 6 one first: its presence marks a
// KDE desktop.
std::optional<fs::path> kdeConfigWriter(const Platform& platform) {
    for (const char* name : {"kwriteconfig6", "kwriteconfig5"}) {
        const fs::path program = platform.tool(name);
        if (::access(program.c_str(), X_OK) == 0) return program;
    }
    return std::nullopt;
}

// KDE: kioslaverc rewritten directly; kwriteconfig, once per key, when the
// file is one the rewrite leaves to KConfig.
std::optional<ProxyService> kdeService(const Platform& platform, const ProxyPorts& ports, bool enabled) {
    auto kwriteconfig = kdeConfigWriter(platform);
    if (!kwriteconfig) return std::nullopt;
    return ProxyService{"KDE", [folder = platform.desktopConfig, program = std::move(*kwriteconfig),
                                entries = kdeProxyEntries(ports, enabled)] {
                            return writeKdeProxyFile(folder, entries) || runEvery(program, kwriteconfigRuns(entries));
                        }};
}

}  // namespace

DesktopSettingsProxyBackend::DesktopSettingsProxyBackend(Platform platform) : platform_(std::move(platform)) {}

void DesktopSettingsProxyBackend::setProxies(const ProxyPorts& ports, bool enabled, DiagnosticLog& log) const {
    std::vector<ProxyService> desktops;
    if (auto gnome = gnomeService(platform_, ports, enabled)) desktops.push_back(std::move(*gnome));
    if (auto kde = kdeService(platform_, ports, enabled)) desktops.push_back(std::move(*kde));
    applyToProxyServices(desktops, enabled, "native.desktopProxy.", "native.desktopProxy.noBackends", log);
}

}  // namespace lumox

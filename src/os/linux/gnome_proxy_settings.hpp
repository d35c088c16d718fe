#pragma once

#include "os/linux/gsettings_store.hpp"
#include "runtime/system_proxy_backend.hpp"

#include <string>
#include <vector>

namespace lumox {

// GNOME's proxy settings (org.gnome.system.proxy and its http, https and
// socks children) pointed at the local core, or only the mode set to "none"
// when turning off: the host and port entries stay as they were.
std::vector<GSettingsSchemaChange> gnomeProxyChanges(const ProxyPorts& ports, bool enabled);

// The schemas the changes write.
std::vector<std::string> schemasOf(const std::vector<GSettingsSchemaChange>& changes);

// The same changes as gsettings argument lists ("set", schema, key, value),
// one per key, in order.
std::vector<std::vector<std::string>> gsettingsRuns(const std::vector<GSettingsSchemaChange>& changes);

}  // namespace lumox

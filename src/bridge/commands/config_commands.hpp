#pragma once

#include "bridge/command_table.hpp"
#include "config/runtime_config_builder.hpp"
#include "config/settings_store.hpp"
#include "platform/system/platform_profile.hpp"
#include "platform/vocabulary/ports.hpp"
#include "runtime/core_configuration.hpp"
#include "runtime/proxy_selection.hpp"
#include "runtime/system_proxy.hpp"

namespace lumox {

struct ConfigCommandParts {
    const Platform& platform;
    RuntimePorts ports;
    SettingsStore& settings;
    RuntimeConfigBuilder& runtimeConfig;
    CoreConfiguration& configuration;
    ProxySelection& selection;
    SystemProxy& systemProxy;
};

// The "getConfig" answer: the ports, the platform, the stored state and the
// remembered node under every name the front-end reads.
Json configPayload(const ConfigCommandParts& parts);

// getConfig, getSettings, normalizeConfig, and the three commands the
// front-end writes its configuration with (updateConfig, writeConfig,
// putConfig), routed by what their first argument holds.
void registerConfigCommands(CommandTable& table, ConfigCommandParts parts);

}  // namespace lumox

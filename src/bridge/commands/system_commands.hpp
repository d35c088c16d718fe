#pragma once

#include "bridge/command_table.hpp"
#include "config/settings_store.hpp"
#include "web/external_links.hpp"
#include "web/launch_at_login.hpp"

namespace lumox {

struct SystemCommandParts {
    LaunchAtLogin& launchAtLogin;
    ExternalLinks& externalLinks;
    SettingsStore& settings;
};

// setAutoLaunch (answered with the settings as read afterwards) and
// openExternal (answered with whether the opener succeeded; 20 "missing
// external URL" when the first argument is not text).
void registerSystemCommands(CommandTable& table, SystemCommandParts parts);

}  // namespace lumox

#pragma once

#include "bridge/command_table.hpp"
#include "platform/system/platform_profile.hpp"
#include "platform/vocabulary/data_paths.hpp"
#include "runtime/controller/controller_client.hpp"
#include "web/external_links.hpp"

namespace lumox {

struct DiagnosticsCommandParts {
    const Platform& platform;
    const DataPaths& paths;
    ControllerClient& controller;
    ExternalLinks& externalLinks;
};

// How many of the diagnostic log's last lines the diagnostics carry.
inline constexpr std::size_t diagnosticsLogLines = 200;

// openLogFolder: opens the folder of the diagnostic log in the file manager
//   (answered with whether the opener succeeded).
// getDiagnostics: a text for the user to paste into a support request: the
//   app's version, the core's kind and version, the profile and the last
//   lines of the diagnostic log, which is redacted as it is written.
void registerDiagnosticsCommands(CommandTable& table, DiagnosticsCommandParts parts);

}  // namespace lumox

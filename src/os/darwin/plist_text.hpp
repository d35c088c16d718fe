#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumox {

// The text as it may stand inside a property-list <string> element: "&",
// "<", ">" and the double quote become entities. Apostrophes and all other
// characters stay as they are.
std::string escapePlistString(std::string_view text);

// The per-user LaunchAgent that runs /usr/bin/open on the application bundle
// once at login: fifteen lines joined by line feeds, none after the last.
std::string launchAgentPlist(const std::filesystem::path& bundlePath);

}  // namespace lumox

#pragma once

#include "platform/completion.hpp"
#include "platform/diagnostic_log.hpp"
#include "config/settings_store.hpp"
#include "platform/platform_profile.hpp"

#include <filesystem>
#include <string>

namespace lumox {

// The absolute path of the running program (from /proc/self/exe). Throws
// std::filesystem::filesystem_error when it cannot be read.
std::filesystem::path runningExecutable();

// Registers the application to start when the user logs in, through the
// platform's per-user entry: darwin a LaunchAgent that opens the bundle,
// linux an XDG autostart entry that runs the program. The entry's presence
// is the state; the settings file only mirrors it under "autoLaunch".
class LaunchAtLogin {
public:
    // `linuxProgram` is what the linux entry starts (an absolute path; empty:
    // the running program). Darwin starts the profile's application bundle
    // and ignores it.
    LaunchAtLogin(const Platform& platform, SettingsStore& settings, DiagnosticLog& log,
                  std::filesystem::path linuxProgram = {});

    // Writes or removes the entry and stores "autoLaunch"; completes with the
    // first file error (what was done before it stays done).
    void setAutoLaunch(bool enabled, Completion completion);

    // The text of the entry for this platform.
    std::string entryText() const;

private:
    PlatformKind kind_;
    std::filesystem::path entryFile_;
    std::filesystem::path program_;
    SettingsStore& settings_;
    DiagnosticLog& log_;
};

}  // namespace lumox

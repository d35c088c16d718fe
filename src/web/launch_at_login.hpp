#pragma once

#include "config/settings_store.hpp"
#include "platform/vocabulary/completion.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "web/login_item_entry.hpp"

#include <filesystem>

namespace lumox {

// The absolute path of the running program (from /proc/self/exe). Throws
// std::filesystem::filesystem_error when it cannot be read.
std::filesystem::path runningExecutable();

// Registers the application to start when the user logs in, through the
// platform's per-user entry (darwin a LaunchAgent that opens the bundle,
// linux an XDG autostart entry that runs the program). The entry's presence
// is the state; the settings file only mirrors it under "autoLaunch".
class LaunchAtLogin {
public:
    // `entry` must outlive this.
    LaunchAtLogin(const LoginItemEntry& entry, SettingsStore& settings, DiagnosticLog& log);

    // Writes or removes the entry and stores "autoLaunch"; completes with the
    // first file error (what was done before it stays done).
    void setAutoLaunch(bool enabled, Completion completion);

private:
    const LoginItemEntry& entry_;
    SettingsStore& settings_;
    DiagnosticLog& log_;
};

}  // namespace lumox

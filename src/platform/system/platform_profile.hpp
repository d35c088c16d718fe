#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumox {

namespace fs = std::filesystem;

enum class PlatformKind { Darwin, Linux };

// What a profile is built from; tests point all of it at temporary folders.
struct PlatformInputs {
    fs::path home;
    fs::path resources;
    std::string userName;
    // Folder holding the OS programs the profile runs; none: the system's own.
    std::optional<fs::path> toolsFolder;
};

// Where the application's files live and which OS programs drive the system,
// for one operating system. Built once at start.
struct Platform {
    PlatformKind kind = PlatformKind::Linux;
    fs::path home;
    fs::path resources;
    std::string userName;
    std::optional<fs::path> toolsFolder;

    fs::path appSupport;        // the data folder
    fs::path legacyAppSupport;  // the data folder of earlier versions
    fs::path libs;              // the core and its data inside the resources
    fs::path appBundle;         // what launch at login starts
    fs::path launchAgent;       // the launch-at-login entry
    fs::path desktopConfig;     // linux: the XDG config folder, where KDE keeps kioslaverc

    // darwin: ~/Library/Application Support, ~/Library/LaunchAgents.
    static Platform forDarwin(const PlatformInputs& inputs);
    // linux with explicit XDG data and config folders.
    static Platform forLinux(const PlatformInputs& inputs, const fs::path& dataHome, const fs::path& configHome);
    // linux with the XDG folders under the home folder (~/.local/share, ~/.config).
    static Platform forLinux(const PlatformInputs& inputs);
    // linux for the running user, honouring XDG_DATA_HOME and XDG_CONFIG_HOME.
    static Platform forLinuxUser(const fs::path& resources);

    const char* name() const { return kind == PlatformKind::Darwin ? "darwin" : "linux"; }

    // The path of an OS program: inside the tools folder when one is set,
    // otherwise where the system keeps it.
    fs::path tool(const std::string& program) const;
};

}  // namespace lumox

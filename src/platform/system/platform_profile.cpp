#include "platform/system/platform_profile.hpp"

#include "platform/system/user.hpp"

#include <cstdlib>
#include <map>
#include <sstream>
#include <unistd.h>

namespace lumox {
namespace {

// The bundle is the resources folder without its last two components
// (…/A.app/Contents/Resources gives …/A.app).
fs::path bundleOf(const fs::path& resources) {
    fs::path trimmed = resources;
    if (!trimmed.has_filename()) trimmed = trimmed.parent_path();
    return trimmed.parent_path().parent_path();
}

std::optional<fs::path> findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        fs::path candidate = fs::path(folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

fs::path environmentFolder(const char* variable, const fs::path& fallback) {
    const char* value = std::getenv(variable);
    // XDG folders must be absolute; a relative value is ignored.
    if (value && value[0] == '/') return value;
    return fallback;
}

}  // namespace

Platform Platform::forDarwin(const PlatformInputs& inputs) {
    Platform platform;
    platform.kind = PlatformKind::Darwin;
    platform.home = inputs.home;
    platform.resources = inputs.resources;
    platform.userName = inputs.userName;
    platform.toolsFolder = inputs.toolsFolder;
    const fs::path support = inputs.home / "Library" / "Application Support";
    platform.appSupport = support / "lumox";
    platform.legacyAppSupport = support / "velarin";
    platform.libs = inputs.resources / "libs" / "darwin";
    platform.appBundle = bundleOf(inputs.resources);
    platform.launchAgent = inputs.home / "Library" / "LaunchAgents" / "com.lumox.native.plist";
    return platform;
}

Platform Platform::forLinux(const PlatformInputs& inputs, const fs::path& dataHome, const fs::path& configHome) {
    Platform platform;
    platform.kind = PlatformKind::Linux;
    platform.home = inputs.home;
    platform.resources = inputs.resources;
    platform.userName = inputs.userName;
    platform.toolsFolder = inputs.toolsFolder;
    platform.appSupport = dataHome / "lumox";
    platform.legacyAppSupport = dataHome / "velarin";
    platform.libs = inputs.resources / "libs" / "linux";
    platform.appBundle = bundleOf(inputs.resources);
    platform.launchAgent = configHome / "autostart" / "com.lumox.native.desktop";
    platform.desktopConfig = configHome;
    return platform;
}

Platform Platform::forLinux(const PlatformInputs& inputs) {
    return forLinux(inputs, inputs.home / ".local" / "share", inputs.home / ".config");
}

Platform Platform::forLinuxUser(const fs::path& resources) {
    PlatformInputs inputs{currentHomeFolder(), resources, currentUserName(), std::nullopt};
    return forLinux(inputs, environmentFolder("XDG_DATA_HOME", inputs.home / ".local" / "share"),
                    environmentFolder("XDG_CONFIG_HOME", inputs.home / ".config"));
}

fs::path Platform::tool(const std::string& program) const {
    if (toolsFolder) return *toolsFolder / program;
    if (kind == PlatformKind::Darwin) {
        static const std::map<std::string, std::string> systemFolders = {
            {"networksetup", "/usr/sbin"}, {"pkill", "/usr/bin"}, {"open", "/usr/bin"}};
        auto found = systemFolders.find(program);
        return fs::path(found != systemFolders.end() ? found->second : "/usr/bin") / program;
    }
    if (auto found = findOnPath(program)) return *found;
    return fs::path("/usr/bin") / program;
}

}  // namespace lumox

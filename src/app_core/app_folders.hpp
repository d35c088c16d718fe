#pragma once

#include "app_core/command_line.hpp"
#include "platform/system/platform_profile.hpp"

#include <filesystem>
#include <variant>

namespace lumox {

// The folders the desktop app runs with: its platform profile (data folder,
// resources, tools) and the web view's website data and cache.
struct AppFolders {
    Platform platform;
    std::filesystem::path webDataFolder;
    std::filesystem::path webCacheFolder;
};

// What the choice depends on besides the command line and the environment.
struct AppFolderFacts {
    std::filesystem::path runningExecutable;   // the program's own path
    std::filesystem::path installedResources;  // where the package puts the resources
    std::filesystem::path currentHome;         // the user's home folder
    std::string currentUser;                   // the user's login name
};

// With --home every folder derives from it; otherwise the XDG variables
// apply (XDG_CACHE_HOME for the cache, when it is an absolute path). The
// resources are --resources, else the build tree's beside bin/, else the
// installed ones, else the current folder. A --resources that is not a
// folder is refused.
std::variant<AppFolders, CommandLineError> appFoldersFor(const AppCommandLine& line, const AppFolderFacts& facts);

}  // namespace lumox

/*
 * Works out the app's folders from the command line and from facts about the running system.
 * Values given on the command line win over the facts, and the profile and a given home decide how
 * the platform is built. A given resources folder that does not exist ends in an error instead of
 * a fallback.
 */
#include "app_core/app_folders.hpp"

#include <cstdlib>

namespace lumox {

namespace fs = std::filesystem;

namespace {

bool isFolder(const fs::path& path) {
    std::error_code error;
    // With the error_code form, a path that is missing or cannot be examined counts as no folder
    // instead of throwing.
    return fs::is_directory(path, error);
}

fs::path defaultResources(const AppFolderFacts& facts) {
    // For /opt/app/bin/lumox this is /opt/app/resources.
    const fs::path beside = facts.runningExecutable.parent_path().parent_path() / "resources";
    if (isFolder(beside)) return beside;
    if (isFolder(facts.installedResources)) return facts.installedResources;
    return ".";
}

fs::path environmentFolder(const char* name, const fs::path& otherwise) {
    const char* value = std::getenv(name);
    // An unset, empty or relative value is ignored.
    return value != nullptr && *value == '/' ? fs::path(value) : otherwise;
}

}  // namespace

std::variant<AppFolders, CommandLineError> appFoldersFor(const AppCommandLine& line, const AppFolderFacts& facts) {
    if (line.resources && !isFolder(*line.resources))
        return CommandLineError{"--resources " + line.resources->string() + " is not a folder"};
    PlatformInputs inputs;
    inputs.home = line.home ? fs::absolute(*line.home) : facts.currentHome;
    inputs.resources = fs::absolute(line.resources ? *line.resources : defaultResources(facts));
    inputs.userName = line.user ? *line.user : facts.currentUser;
    if (line.tools) inputs.toolsFolder = fs::absolute(*line.tools);

    Platform platform = [&] {
        if (line.profile == "darwin") return Platform::forDarwin(inputs);
        if (line.home) return Platform::forLinux(inputs);
        // This factory is given the resources alone, so the user name and tools folder are set
        // afterwards.
        Platform user = Platform::forLinuxUser(inputs.resources);
        user.userName = inputs.userName;
        user.toolsFolder = inputs.toolsFolder;
        return user;
    }();
    // With a given home the environment is not consulted, so XDG_CACHE_HOME cannot move the cache
    // out of that home.
    const fs::path cacheHome =
        line.home ? inputs.home / ".cache" : environmentFolder("XDG_CACHE_HOME", inputs.home / ".cache");
    // Built before the platform is moved from below.
    fs::path webData = platform.appSupport / "webkit";
    return AppFolders{std::move(platform), std::move(webData), cacheHome / "lumox" / "webkit"};
}

}  // namespace lumox

/*
 * Chooses which core program to launch by trying fixed places in order and taking the first
 * executable file. The answer is either the program with the place it came from, or a reason to
 * show. Nothing is cached, so each lookup sees the disk as it is then.
 */
#include "runtime/core_locator.hpp"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace lumox {
namespace {

namespace fs = std::filesystem;

bool isExecutableFile(const fs::path& file) {
    // The error_code overload makes a missing or unreadable path count as "no" instead of
    // throwing.
    std::error_code error;
    return fs::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

// Relative PATH entries (and empty ones, which mean the current folder) are
// skipped: which core runs must not depend on where the app was started.
std::optional<fs::path> findOnSearchPath(const std::string& searchPath, const std::string& program) {
    std::stringstream folders(searchPath);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // With "/usr/bin::bin", only "/usr/bin" is tried.
        if (folder.empty() || folder.front() != '/') continue;
        fs::path candidate = fs::path(folder) / program;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

fs::path userCorePath(const fs::path& dataFolder) { return dataFolder / "core" / "mihomo"; }

CoreLookup locateCore(const CoreSearch& search) {
    // A requested path that fails the check ends the lookup: falling through would silently run a
    // different core.
    if (search.requested) {
        if (isExecutableFile(*search.requested)) return CoreProgram{*search.requested, CoreSource::Requested};
        return MissingCore{"proxy core " + search.requested->string() +
                           " (from --core or LUMOX_CORE) is not an executable file"};
    }
    if (const fs::path own = userCorePath(search.dataFolder); isExecutableFile(own))
        return CoreProgram{own, CoreSource::DataFolder};
    if (const fs::path launcher = search.libsFolder / "clash"; isExecutableFile(launcher))
        return CoreProgram{launcher, CoreSource::Resources};
    if (auto found = findOnSearchPath(search.searchPath, "mihomo")) return CoreProgram{*found, CoreSource::SearchPath};
    return MissingCore{"no proxy core installed: put the mihomo binary at " + userCorePath(search.dataFolder).string() +
                       " (or start Lumox with --core PATH)"};
}

std::optional<fs::path> requestedCorePath(const std::optional<fs::path>& flag) {
    // A relative path is resolved against the current folder at the time of this call; an empty
    // flag falls through to the variable.
    if (flag && !flag->empty()) return fs::absolute(*flag);
    const char* value = std::getenv("LUMOX_CORE");
    if (value != nullptr && *value != '\0') return fs::absolute(value);
    return std::nullopt;
}

std::filesystem::path coreBinaryOf(const CoreProgram& program) {
    // For "libs/clash" this gives "libs/clash.mihomo"; whether that file exists is not checked
    // here.
    if (program.source == CoreSource::Resources) return program.path.parent_path() / "clash.mihomo";
    return program.path;
}

}  // namespace lumox

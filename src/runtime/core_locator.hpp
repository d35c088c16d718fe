#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace lumox {

// Where the core to run was found, in the order the places are tried.
enum class CoreSource { Requested, DataFolder, Resources, SearchPath };

// The program the supervisor starts with "-d <data folder> -f <runtime
// file>": a core binary run directly, or the resources folder's launcher,
// which hands the same arguments to the core beside it.
struct CoreProgram {
    std::filesystem::path path;
    CoreSource source = CoreSource::Resources;
};

// Why no core can be started, in words the page shows.
struct MissingCore {
    std::string reason;
};

using CoreLookup = std::variant<CoreProgram, MissingCore>;

// What the lookup searches.
struct CoreSearch {
    // The user's choice (--core PATH, or LUMOX_CORE): the only candidate when set.
    std::optional<std::filesystem::path> requested;
    // The data folder: its core/mihomo is the user's own core, which no
    // upgrade of the package touches.
    std::filesystem::path dataFolder;
    // The resources folder's core folder (libs/linux): its launcher "clash".
    std::filesystem::path libsFolder;
    // The PATH value whose folders are searched for "mihomo".
    std::string searchPath;
};

// The core to run: the requested one, else <data>/core/mihomo, else
// <libs>/clash, else the first "mihomo" in an absolute PATH folder. Each
// must be an executable regular file (a link to one counts).
CoreLookup locateCore(const CoreSearch& search);

// The binary that runs as the core: the program itself, or for the resources
// launcher the "clash.mihomo" beside it, which the launcher execs. This is the
// file that has to hold TUN mode's capabilities.
std::filesystem::path coreBinaryOf(const CoreProgram& program);

// The place a user puts a core of their own.
std::filesystem::path userCorePath(const std::filesystem::path& dataFolder);

// The core the user asked for: the --core value when given, else LUMOX_CORE
// when set and not empty; made absolute.
std::optional<std::filesystem::path> requestedCorePath(const std::optional<std::filesystem::path>& flag);

}  // namespace lumox

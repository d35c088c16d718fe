// Which core the client runs: the one asked for, the user's own in the data
// folder, the resources folder's launcher, then "mihomo" on the PATH.
#include "runtime/core_locator.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumox {
namespace {

namespace fs = std::filesystem;
using lumox::testing::TempFolder;
using lumox::testing::writeText;

enum Place { Requested, DataFolder, Resources, OnPath, SecondOnPath };

// One temporary tree with a place for each core. The other paths are built from root, so root has
// to stay the first member.
struct Layout {
    TempFolder root;
    fs::path data = root / "data";
    fs::path libs = root / "resources/libs/linux";
    fs::path pathFolder = root / "bin";
    fs::path secondPathFolder = root / "more-bin";

    // The resources launcher is called "clash", while the data folder and the PATH folders are
    // searched for "mihomo".
    fs::path fileOf(Place place) const {
        switch (place) {
            case Requested: return root / "chosen/mihomo-linux-amd64";
            case DataFolder: return data / "core/mihomo";
            case Resources: return libs / "clash";
            case OnPath: return pathFolder / "mihomo";
            case SecondOnPath: return secondPathFolder / "mihomo";
        }
        return {};
    }
    // With executable false the file is there and readable but has no execute bit. A search that
    // only asked whether the file exists would wrongly take it.
    void put(Place place, bool executable = true) const {
        const fs::path file = fileOf(place);
        writeText(file, "#!/bin/sh\n");
        fs::permissions(file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
    // The PATH starts with a relative folder and an empty entry, the gap between the two colons.
    // Both must be skipped before the two absolute folders are tried in their order.
    CoreSearch search(bool requested) const {
        return CoreSearch{requested ? std::optional<fs::path>(fileOf(Requested)) : std::nullopt, data, libs,
                          "relative-folder::" + pathFolder.string() + ":" + secondPathFolder.string()};
    }
};

// Rows go from the strongest place to the weakest. A requested core is final: if it is absent or
// cannot run, the lookup fails even though the data folder holds a usable one, so the user never
// runs a core other than the one asked for.
TEST(CoreLocator, TriesThePlacesInOrder) {
    const struct {
        const char* label;
        std::vector<Place> present;
        std::vector<Place> notExecutable;
        bool requested;
        std::optional<Place> found;
        CoreSource source;
    } cases[] = {
        {"the requested core beats every other", {Requested, DataFolder, Resources, OnPath}, {}, true, Requested,
         CoreSource::Requested},
        {"the data folder's core beats the resources and PATH", {DataFolder, Resources, OnPath}, {}, false, DataFolder,
         CoreSource::DataFolder},
        {"the resources launcher beats PATH", {Resources, OnPath}, {}, false, Resources, CoreSource::Resources},
        {"mihomo on PATH, first folder first", {OnPath, SecondOnPath}, {}, false, OnPath, CoreSource::SearchPath},
        {"a file that cannot run is passed over", {SecondOnPath}, {DataFolder, Resources, OnPath}, false, SecondOnPath,
         CoreSource::SearchPath},
        {"nothing anywhere", {}, {}, false, std::nullopt, CoreSource::SearchPath},
        {"a requested core that is not there is not replaced by another", {DataFolder, Resources}, {}, true,
         std::nullopt, CoreSource::Requested},
        {"a requested core that cannot run is not replaced by another", {DataFolder}, {Requested}, true, std::nullopt,
         CoreSource::Requested},
    };
    for (const auto& each : cases) {
        // A new tree for each row, so that files put down for one row cannot be found by the next.
        Layout layout;
        for (Place place : each.present) layout.put(place);
        for (Place place : each.notExecutable) layout.put(place, false);
        const CoreLookup lookup = locateCore(layout.search(each.requested));
        // For a missing core the row's source is not compared; what counts is that the reason
        // names a path the user can act on.
        if (!each.found) {
            ASSERT_TRUE(std::holds_alternative<MissingCore>(lookup)) << each.label;
            const std::string& reason = std::get<MissingCore>(lookup).reason;
            // The page shows the reason: it names the file to put in place, or the one asked for.
            const fs::path named = each.requested ? layout.fileOf(Requested) : layout.fileOf(DataFolder);
            EXPECT_NE(reason.find(named.string()), std::string::npos) << each.label << ": " << reason;
            continue;
        }
        // The reason is read only when the assertion fails, and then the lookup holds MissingCore.
        ASSERT_TRUE(std::holds_alternative<CoreProgram>(lookup)) << each.label << ": " << std::get<MissingCore>(lookup).reason;
        EXPECT_EQ(std::get<CoreProgram>(lookup).path, layout.fileOf(*each.found)) << each.label;
        EXPECT_EQ(std::get<CoreProgram>(lookup).source, each.source) << each.label;
    }
}

TEST(CoreLocator, AFolderOnPathMustBeAbsolute) {
    Layout layout;
    const fs::path working = layout.root / "working";
    fs::create_directories(working);
    // A runnable core lies in the folder that becomes the current one, so following the empty
    // entry or "." in the search path below would find it.
    writeText(working / "mihomo", "#!/bin/sh\n");
    fs::permissions(working / "mihomo", fs::perms::owner_all);
    // The current folder belongs to the whole process. It is put back before the check, so that a
    // failure cannot leave later tests inside a folder that is about to be deleted.
    const fs::path before = fs::current_path();
    fs::current_path(working);
    const CoreLookup lookup = locateCore(CoreSearch{std::nullopt, layout.data, layout.libs, ":.:working"});
    fs::current_path(before);
    EXPECT_TRUE(std::holds_alternative<MissingCore>(lookup));
}

// The variable is also shared by the whole process, so the test ends by removing it. With a flag
// given the variable is not used; without one it decides.
TEST(CoreLocator, TheFlagBeatsTheEnvironmentVariable) {
    ::setenv("LUMOX_CORE", "/opt/from-environment/mihomo", 1);
    EXPECT_EQ(requestedCorePath(fs::path("/opt/from-flag/mihomo")), fs::path("/opt/from-flag/mihomo"));
    EXPECT_EQ(requestedCorePath(std::nullopt), fs::path("/opt/from-environment/mihomo"));
    ::setenv("LUMOX_CORE", "", 1);
    EXPECT_EQ(requestedCorePath(std::nullopt), std::nullopt);
    ::unsetenv("LUMOX_CORE");
    EXPECT_EQ(requestedCorePath(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace lumox

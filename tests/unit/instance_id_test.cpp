// The desktop app's application id: one per data folder, whatever spelling
// of the folder the command line gives.
#include "app_core/instance_id.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

namespace lumox {
namespace {

using lumox::testing::TempFolder;
namespace fs = std::filesystem;

TEST(InstanceId, EverySpellingOfOneFolderGivesOneIdAndOtherFoldersAnother) {
    TempFolder work;
    fs::create_directories(work / "home" / ".local" / "share");
    fs::create_symlink(work / "home", work / "link");
    const std::string w = work.path().string();
    const fs::path folder = work / "home/.local/share/lumox";  // not made yet, as on a first start
    const std::string id = applicationIdForDataFolder(folder);
    EXPECT_TRUE(RE2::FullMatch(id, R"(org\.lumox\.Lumox\.d[0-9a-f]{16})")) << id;

    const std::string sameFolder[] = {
        w + "/./home/.local/share/lumox",
        w + "//home/.local/share/lumox",
        w + "/home/.local/share/lumox/",
        w + "/home/../home/.local/./share//lumox",
        w + "/link/.local/share/lumox",
        w + "/home/.local/share/lumox/x/..",
    };
    for (const auto& spelling : sameFolder) {
        EXPECT_EQ(applicationIdForDataFolder(spelling), id) << spelling;
        EXPECT_EQ(resolvedDataFolder(spelling), resolvedDataFolder(folder)) << spelling;
    }
    const std::string otherFolders[] = {
        w + "/home/.local/share/lumox2",
        w + "/other/.local/share/lumox",
        w + "/home/.local/share",
    };
    for (const auto& spelling : otherFolders) EXPECT_NE(applicationIdForDataFolder(spelling), id) << spelling;
}

}  // namespace
}  // namespace lumox

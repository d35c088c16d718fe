#include "bridge/legacy_migration.hpp"

#include "platform/system/files.hpp"
#include "support/bridge_harness.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

using lumox::testing::BridgeHarness;
using lumox::testing::readText;
using lumox::testing::writeText;

namespace fs = std::filesystem;

TEST(LegacyMigration, OnlyTheLegacyFolderIsMovedIntoPlace) {
    BridgeHarness harness;
    const fs::path legacy = harness.platform.legacyAppSupport;
    writeText(legacy / "lumox-local.json", R"({"mode": "global"})");
    writeText(legacy / "nested" / "file.txt", "kept");
    setPermissions(legacy, 0755);
    harness.start();
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_EQ(readText(harness.platform.appSupport / "nested" / "file.txt"), "kept");
    EXPECT_EQ(harness.bridge->settings().readModeSetting(), "global");
    EXPECT_EQ(permissionsOf(harness.platform.appSupport), 0700u);
}

TEST(LegacyMigration, BothFoldersMergeWithTheCurrentCopyWinning) {
    BridgeHarness harness;
    const fs::path legacy = harness.platform.legacyAppSupport;
    writeText(legacy / "lumox-local.json", R"({"mode": "global"})");
    writeText(legacy / ".hidden", "copied");
    writeText(legacy / "dir" / "inner", "copied too");
    writeText(harness.platform.appSupport / "lumox-local.json", R"({"mode": "direct"})");
    harness.start();
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_EQ(harness.bridge->settings().readModeSetting(), "direct");
    EXPECT_EQ(readText(harness.platform.appSupport / ".hidden"), "copied");
    EXPECT_EQ(readText(harness.platform.appSupport / "dir" / "inner"), "copied too");
}

TEST(LegacyMigration, PlaintextConfigurationsBecomeProtected) {
    BridgeHarness harness;
    const fs::path folder = harness.platform.appSupport;
    writeText(folder / "tmp.yaml", "proxies: []\n");
    writeText(folder / "config.yaml", "mode: rule\n");
    harness.start();
    EXPECT_FALSE(fs::exists(folder / "tmp.yaml"));
    EXPECT_FALSE(fs::exists(folder / "config.yaml"));
    EXPECT_TRUE(readText(folder / ".lumox-subscribe.dat").starts_with("LUMOX1\n"));
    EXPECT_EQ(harness.bridge->protectedStore().readProtectedData(folder / ".lumox-subscribe.dat"), "proxies: []\n");
    EXPECT_EQ(harness.bridge->protectedStore().readProtectedData(folder / ".lumox-config.dat"), "mode: rule\n");
    EXPECT_EQ(permissionsOf(folder / ".lumox-config.dat"), 0600u);
}

TEST(LegacyMigration, LeftoversGoAndOnlyBackupFoldersMatchTheBackupRules) {
    BridgeHarness harness;
    const fs::path folder = harness.platform.appSupport;
    writeText(folder / "profiles-backup" / "a.yaml", "x");
    writeText(folder / "backup-2023" / "b.yaml", "x");
    writeText(folder / "notes-backup", "a file, kept");
    writeText(folder / "x.before-fix-test.yaml", "x");
    writeText(folder / "lumox-full.yaml", "x");
    writeText(folder / "keep.yaml", "kept");
    harness.start();
    EXPECT_FALSE(fs::exists(folder / "profiles-backup"));
    EXPECT_FALSE(fs::exists(folder / "backup-2023"));
    EXPECT_FALSE(fs::exists(folder / "x.before-fix-test.yaml"));
    EXPECT_FALSE(fs::exists(folder / "lumox-full.yaml"));
    EXPECT_TRUE(fs::exists(folder / "notes-backup"));
    EXPECT_TRUE(fs::exists(folder / "keep.yaml"));
}

TEST(LegacyMigration, SensitiveFilesKeepTheirContentWithOwnerOnlyPermissions) {
    BridgeHarness harness;
    const fs::path folder = harness.platform.appSupport;
    for (const char* name : {"token", "auth_data", "xboard-local.json", "native-webview.log"}) {
        writeText(folder / name, std::string("content of ") + name);
        setPermissions(folder / name, 0644);
    }
    harness.start();
    for (const char* name : {"token", "auth_data", "xboard-local.json", "lumox-local.json"}) {
        EXPECT_EQ(permissionsOf(folder / name), 0600u) << name;
    }
    EXPECT_EQ(readText(folder / "token"), "content of token");
}

TEST(LegacyMigration, AFolderThatCannotBeMergedStaysForTheNextStart) {
    BridgeHarness harness;
    const fs::path legacy = harness.platform.legacyAppSupport;
    writeText(legacy / "tmp.yaml", "x");
    // The current path is taken by a file: neither move nor merge can work.
    writeText(harness.platform.appSupport, "not a folder");
    harness.start();
    EXPECT_TRUE(fs::exists(legacy / "tmp.yaml"));
}

}  // namespace
}  // namespace lumox

/*
 * Pins the folder and tool paths that the Platform factories derive from their inputs. The Darwin
 * and Linux factories take home, resources and an optional tool folder as values, while
 * forLinuxUser is given only the resources folder and reads the XDG variables. The tests compare
 * resulting paths alone.
 */
#include "platform/system/platform_profile.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumox {
namespace {

TEST(PlatformProfile, DarwinDerivesEveryFolderFromHomeAndBundle) {
    const auto platform = Platform::forDarwin({"/Users/ann", "/Applications/A.app/Contents/Resources", "ann", std::nullopt});
    EXPECT_EQ(platform.appSupport, "/Users/ann/Library/Application Support/lumox");
    EXPECT_EQ(platform.legacyAppSupport, "/Users/ann/Library/Application Support/velarin");
    EXPECT_EQ(platform.libs, "/Applications/A.app/Contents/Resources/libs/darwin");
    // The bundle is the resources folder with its last two parts, Contents/Resources, taken off.
    EXPECT_EQ(platform.appBundle, "/Applications/A.app");
    EXPECT_EQ(platform.launchAgent, "/Users/ann/Library/LaunchAgents/com.lumox.native.plist");
    // With no tool folder given, tools resolve to their own system folders, so one shared prefix
    // would not do.
    EXPECT_EQ(platform.tool("networksetup"), "/usr/sbin/networksetup");
    EXPECT_EQ(platform.tool("pkill"), "/usr/bin/pkill");
}

TEST(PlatformProfile, LinuxUsesXdgFoldersUnderTheGivenHome) {
    ::setenv("XDG_DATA_HOME", "/elsewhere", 1);
    // Built while XDG_DATA_HOME is set: if forLinux read the environment, /elsewhere would show up
    // in appSupport.
    const auto platform = Platform::forLinux({"/home/bo", "/opt/lumox/share/resources", "bo", "/tmp/fake-tools"});
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform.appSupport, "/home/bo/.local/share/lumox");
    EXPECT_EQ(platform.legacyAppSupport, "/home/bo/.local/share/velarin");
    EXPECT_EQ(platform.libs, "/opt/lumox/share/resources/libs/linux");
    EXPECT_EQ(platform.launchAgent, "/home/bo/.config/autostart/com.lumox.native.desktop");
    EXPECT_EQ(platform.desktopConfig, "/home/bo/.config");
    EXPECT_EQ(platform.tool("gsettings"), "/tmp/fake-tools/gsettings");
}

TEST(PlatformProfile, LinuxUserHonoursXdgVariables) {
    ::setenv("XDG_DATA_HOME", "/data", 1);
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    // The absolute data folder replaces .local/share, while the relative config folder is dropped
    // in favour of .config under home.
    const auto platform = Platform::forLinuxUser("/res");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform.appSupport, "/data/lumox");
    EXPECT_EQ(platform.launchAgent, platform.home / ".config/autostart/com.lumox.native.desktop");
    EXPECT_EQ(platform.desktopConfig, platform.home / ".config");
}

}  // namespace
}  // namespace lumox

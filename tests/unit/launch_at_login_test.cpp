#include "web/launch_at_login.hpp"

#include "bridge/commands/system_commands.hpp"
#include "os/os_backends.hpp"
#include "support/command_call.hpp"
#include "os/linux/desktop_entry.hpp"
#include "os/darwin/plist_text.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumox {
namespace {

namespace fs = std::filesystem;
using lumox::testing::readText;
using lumox::testing::TempFolder;
using lumox::testing::writeText;

TEST(LaunchAgentPlist, IsTheAgentTextByteForByteWithTheBundlePathEscaped) {
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "  <key>Label</key>\n"
        "  <string>com.lumox.native</string>\n"
        "  <key>ProgramArguments</key>\n"
        "  <array>\n"
        "    <string>/usr/bin/open</string>\n"
        "    <string>/Applications/Tom &amp; Jerry &quot;Q&quot; &lt;b&gt; it's/Lumox.app</string>\n"
        "  </array>\n"
        "  <key>RunAtLoad</key>\n"
        "  <true/>\n"
        "</dict>\n"
        "</plist>";
    EXPECT_EQ(launchAgentPlist("/Applications/Tom & Jerry \"Q\" <b> it's/Lumox.app"), expected);
}

TEST(LaunchAgentPlist, EscapesAnExistingEntityOnlyOnce) {
    EXPECT_EQ(escapePlistString("&lt;&amp;\""), "&amp;lt;&amp;amp;&quot;");
}

TEST(AutostartDesktopEntry, QuotesAProgramPathWithASpace) {
    EXPECT_EQ(autostartDesktopEntry("/opt/Lumox App/lumox"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Version=1.5\n"
              "Name=Lumox\n"
              "Exec=\"/opt/Lumox App/lumox\"\n"
              "TryExec=/opt/Lumox App/lumox\n"
              "Terminal=false\n");
}

TEST(AutostartDesktopEntry, ExecValuesFollowTheQuotingAndStringEscapeRules) {
    // The value as it stands in the file: string escapes (a literal backslash
    // is "\\") are undone before the quoting, so a backslash inside quotes
    // takes four.
    const struct {
        std::string path;
        std::string execValue;
    } cases[] = {
        {"/usr/bin/lumox", "/usr/bin/lumox"},
        {"/opt/100%/lumox", "/opt/100%%/lumox"},
        {"/opt/50% off/lumox", "\"/opt/50%% off/lumox\""},
        {"/opt/say \"hi\"/lumox", "\"/opt/say \\\\\"hi\\\\\"/lumox\""},
        {"/opt/$HOME/lumox", "\"/opt/\\\\$HOME/lumox\""},
        {"/opt/`id`/lumox", "\"/opt/\\\\`id\\\\`/lumox\""},
        {"/opt/back\\slash/lumox", "\"/opt/back\\\\\\\\slash/lumox\""},
        {"/opt/it's/lumox", "\"/opt/it's/lumox\""},
        {"/opt/a=b/lumox", "\"/opt/a=b/lumox\""},
        {"/opt/a;b&c|d/lumox", "\"/opt/a;b&c|d/lumox\""},
        {"/opt/~x/(y)*?#/lumox", "\"/opt/~x/(y)*?#/lumox\""},
        {"/opt/tab\there/lumox", "\"/opt/tab\\there/lumox\""},
        {"/opt/new\nline/lumox", "\"/opt/new\\nline/lumox\""},
    };
    for (const auto& c : cases) EXPECT_EQ(escapeDesktopString(quoteExecArgument(c.path)), c.execValue) << c.path;
}

TEST(AutostartDesktopEntry, EscapesALeadingSpaceAndRefusesPathsThatAreNotUtf8) {
    EXPECT_EQ(escapeDesktopString(" a b"), "\\sa b");
    EXPECT_THROW(autostartDesktopEntry("/opt/\xff/lumox"), std::invalid_argument);
}

TEST(RunningExecutable, IsThisTestProgram) {
    const fs::path program = runningExecutable();
    EXPECT_TRUE(program.is_absolute());
    EXPECT_EQ(program.filename(), "launch_at_login_test");
}

// setAutoLaunch through one profile over a temporary home, with a bundle
// path (darwin) and a program path (linux) that need escaping.
class SetAutoLaunchTest : public ::testing::TestWithParam<PlatformKind> {
protected:
    SetAutoLaunchTest() { fs::create_directories(platform.appSupport); }

    static Platform makePlatform(const TempFolder& home) {
        const PlatformInputs inputs{home.path(), home / "Apps/Tom & Jerry/Lumox.app/Contents/Resources", "tester",
                                    std::nullopt};
        return GetParam() == PlatformKind::Darwin ? Platform::forDarwin(inputs)
                                                  : Platform::forLinux(inputs, home / "data", home / "xdg config");
    }

    bool isDarwin() const { return GetParam() == PlatformKind::Darwin; }
    fs::path entryFile() const {
        return isDarwin() ? home / "Library/LaunchAgents/com.lumox.native.plist"
                          : home / "xdg config/autostart/com.lumox.native.desktop";
    }
    std::string expectedEntry() const {
        return isDarwin() ? launchAgentPlist(home / "Apps/Tom & Jerry/Lumox.app") : autostartDesktopEntry(program);
    }

    using Answer = lumox::testing::CommandAnswer;
    // One "setAutoLaunch" call, answered with the settings as read afterwards.
    Answer set(bool enabled) { return lumox::testing::callCommand(commands(), "setAutoLaunch", Json::array({enabled})); }
    CommandTable& commands() {
        if (!commands_) {
            commands_.emplace(callLog);
            registerSystemCommands(*commands_, {launchAtLogin, links, settings});
        }
        return *commands_;
    }
    Json storedSettings() const { return Json::parse(readText(settingsFile)); }
    std::vector<std::string> logLines() const {
        std::istringstream text(readText(log.file()));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line.substr(line.find("] ") + 2));
        return lines;
    }

    TempFolder home;
    fs::path program = "/opt/Lumox App/lumox";
    Platform platform = makePlatform(home);
    fs::path settingsFile = platform.appSupport / "lumox-local.json";
    DiagnosticLog log{platform.appSupport / "native-webview.log"};
    SettingsStore settings{settingsFile, platform.launchAgent, [] { return RememberedSelection{"SELECT", ""}; }};
    OsBackends backends = makeOsBackends(platform, program);
    LaunchAtLogin launchAtLogin{*backends.loginItem, settings, log};
    ExternalLinks links{backends.opener, log};
    // The table logs each call; its lines go apart from the entry's.
    DiagnosticLog callLog{home / "calls.log"};
    std::optional<CommandTable> commands_;
};

TEST_P(SetAutoLaunchTest, EnablingWritesTheEntryAndDisablingRemovesIt) {
    writeText(settingsFile, R"({"tun": true, "autoLaunch": false})");

    for (int round = 0; round < 2; ++round) {
        const Answer on = set(true);
        ASSERT_TRUE(on.resolved) << on.rejected->description;
        EXPECT_EQ((*on.resolved)["autoLaunch"], true);
        EXPECT_EQ((*on.resolved)["tun"], true);
        EXPECT_EQ(readText(entryFile()), expectedEntry());
        EXPECT_EQ(storedSettings()["autoLaunch"], true);
    }
    // Enabling twice leaves the one entry (no temporary files beside it).
    EXPECT_EQ(std::distance(fs::directory_iterator(entryFile().parent_path()), fs::directory_iterator()), 1);

    for (int round = 0; round < 2; ++round) {
        const Answer off = set(false);
        ASSERT_TRUE(off.resolved) << off.rejected->description;
        EXPECT_EQ((*off.resolved)["autoLaunch"], false);
        EXPECT_FALSE(fs::exists(entryFile()));
        EXPECT_EQ(storedSettings()["autoLaunch"], false);
        EXPECT_EQ(storedSettings()["tun"], true);
    }
    EXPECT_EQ(logLines(), (std::vector<std::string>{"native.autoLaunch.set: true", "native.autoLaunch.set: true",
                                                    "native.autoLaunch.set: false", "native.autoLaunch.set: false"}));
}

TEST_P(SetAutoLaunchTest, AFolderThatCannotBeMadeRejectsAndStoresNothing) {
    writeText(settingsFile, R"({"autoLaunch": false})");
    writeText(entryFile().parent_path(), "a file where the folder belongs");

    for (const bool enabled : {true, false}) {
        const Answer answer = set(enabled);
        ASSERT_TRUE(answer.rejected);
        EXPECT_FALSE(answer.resolved);
        EXPECT_FALSE(answer.rejected->description.empty());
        EXPECT_EQ(readText(settingsFile), R"({"autoLaunch": false})");
        EXPECT_EQ(logLines().back(), "native.autoLaunch.error: " + answer.rejected->description);
    }
}

TEST_P(SetAutoLaunchTest, ASettingsWriteFailureRejectsButKeepsTheWrittenEntry) {
    // A folder in the settings file's place makes the settings write fail.
    fs::create_directories(settingsFile / "in the way");

    const Answer answer = set(true);
    ASSERT_TRUE(answer.rejected);
    EXPECT_EQ(readText(entryFile()), expectedEntry());
    EXPECT_TRUE(settings.isAutoLaunchEnabled());
    EXPECT_EQ(logLines(), std::vector<std::string>{"native.autoLaunch.error: " + answer.rejected->description});
}

std::string profileName(const ::testing::TestParamInfo<PlatformKind>& profile) {
    return profile.param == PlatformKind::Darwin ? "darwin" : "linux";
}

INSTANTIATE_TEST_SUITE_P(Profiles, SetAutoLaunchTest, ::testing::Values(PlatformKind::Darwin, PlatformKind::Linux),
                         profileName);

}  // namespace
}  // namespace lumox

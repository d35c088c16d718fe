// Folders the client makes are the user's alone (0700) whatever the umask;
// folders that were there keep their bits. Under umask 000 a folder made with
// the umask's bits would let any local user drop an autostart entry that runs
// as this user.
#include "platform/system/files.hpp"
#include "support/headless_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumox {
namespace {

using lumox::testing::TempFolder;
using lumox::testing::writeText;
namespace fs = std::filesystem;

// Runs with this process's umask set to `mask`, then puts the old one back.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

TEST(PrivateFolders, NewFoldersGet0700UnderAnyUmaskAndExistingOnesKeepTheirBits) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        TempFolder work;
        fs::create_directory(work / "mine");
        ::chmod((work / "mine").c_str(), 0755);
        {
            Umask umask(mask);
            createPrivateFolders(work / "mine/a/b/c");
            createPrivateFolders(work / "mine/a/b/c/");  // again: nothing to make
        }
        EXPECT_EQ(permissionsOf(work / "mine"), mode_t{0755}) << std::oct << mask;
        for (const char* made : {"mine/a", "mine/a/b", "mine/a/b/c"})
            EXPECT_EQ(permissionsOf(work / made), mode_t{0700}) << made << " umask " << std::oct << mask;
    }
}

TEST(PrivateFolders, SomethingOtherThanAFolderInTheWayIsAnError) {
    TempFolder work;
    writeText(work / "file", "x");
    EXPECT_THROW(createPrivateFolders(work / "file/below"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(work / "file/below"));
}

// The headless host on a fresh account under umask 000: the data folder, the
// autostart folder and every folder above them that it made are 0700.
TEST(PrivateFolders, TheHostMakesItsFoldersPrivateUnderUmask000) {
    TempFolder folder;
    fs::create_directories(folder / "tools");
    fs::create_directory(folder / "home");
    ::chmod((folder / "home").c_str(), 0755);
    std::string answer;
    int status = -1;
    {
        Umask umask(0);
        lumox::testing::HeadlessProcess host({"--home", (folder / "home").string(), "--resources",
                                              (folder / "resources").string(), "--tools", (folder / "tools").string()});
        answer = host.call("1", "setAutoLaunch", Json::array({true}));
        status = host.shutdown();
    }
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(answer.starts_with(R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("1", {)")) << answer;
    EXPECT_TRUE(fs::exists(folder / "home/.config/autostart/com.lumox.native.desktop"));
    EXPECT_EQ(permissionsOf(folder / "home"), mode_t{0755}) << "the user's own folder";
    for (const char* made : {".config", ".config/autostart", ".local", ".local/share", ".local/share/lumox"})
        EXPECT_EQ(permissionsOf(folder / "home" / made), mode_t{0700}) << made;
}

}  // namespace
}  // namespace lumox

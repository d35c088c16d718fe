// KDE's proxy settings written straight into kioslaverc: the file after the
// rewrite, byte for byte, and what the real kreadconfig5 reads back from it.
#include "os/linux/kde_proxy_settings.hpp"

#include "platform/system/files.hpp"
#include "platform/system/process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumox {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::TempFolder;
using testing::writeText;

const std::string on = "ProxyType=1\nhttpProxy=http://127.0.0.1 33210\nhttpsProxy=http://127.0.0.1 33210\n"
                       "socksProxy=socks://127.0.0.1 33211\n";

// What KDE itself reads: kreadconfig5 with the folder as its XDG config folder.
std::string kreadconfig(const fs::path& folder, const std::vector<std::string>& groups, const std::string& key) {
    std::vector<std::string> arguments = {"XDG_CONFIG_HOME=" + folder.string(), "/usr/bin/kreadconfig5", "--file",
                                          "kioslaverc"};
    for (const auto& group : groups) arguments.insert(arguments.end(), {"--group", group});
    arguments.insert(arguments.end(), {"--key", key});
    const ProcessOutput read = runProcessOutput("/usr/bin/env", arguments);
    EXPECT_TRUE(read.ok) << read.output;
    return read.output.ends_with('\n') ? read.output.substr(0, read.output.size() - 1) : read.output;
}

struct OtherEntry {
    std::vector<std::string> groups;
    std::string key;
    std::string value;
};

TEST(KdeProxyFile, SetsTheProxyEntriesAndKeepsEveryOtherByte) {
    struct Case {
        std::string name;
        std::optional<std::string> before;  // none: no file
        bool enabled;
        std::string after;
        std::vector<OtherEntry> others;  // entries KDE must still read as before
    };
    const std::vector<Case> cases = {
        {"missing file", std::nullopt, true, "[Proxy Settings]\n" + on, {}},
        {"other groups, no proxy group, no line end at the end",
         "[Cache]\nMaxCacheSize=5120", true, "[Cache]\nMaxCacheSize=5120\n\n[Proxy Settings]\n" + on,
         {{{"Cache"}, "MaxCacheSize", "5120"}}},
        {"existing keys replaced where they are, missing ones after the group's last entry",
         "[Proxy Settings]\nProxyType=0\nNoProxyFor=localhost\nsocksProxy=socks://old 1\n\n[Cache]\nx=1\n", true,
         "[Proxy Settings]\nProxyType=1\nNoProxyFor=localhost\nsocksProxy=socks://127.0.0.1 33211\n"
         "httpProxy=http://127.0.0.1 33210\nhttpsProxy=http://127.0.0.1 33210\n\n[Cache]\nx=1\n",
         {{{"Proxy Settings"}, "NoProxyFor", "localhost"}, {{"Cache"}, "x", "1"}}},
        {"odd spacing and CRLF line ends",
         "  [Proxy Settings]  \r\n  ProxyType   =   0  \r\n\tReversedException = false\r\n", true,
         "  [Proxy Settings]  \r\nProxyType=1\r\n\tReversedException = false\r\nhttpProxy=http://127.0.0.1 33210\n"
         "httpsProxy=http://127.0.0.1 33210\nsocksProxy=socks://127.0.0.1 33211\n",
         {{{"Proxy Settings"}, "ReversedException", "false"}}},
        {"comments stay, also ones that look like entries",
         "# written by hand\n[Proxy Settings]\n# ProxyType=3 was tried\nProxyType=0\n", true,
         "# written by hand\n[Proxy Settings]\n# ProxyType=3 was tried\nProxyType=1\nhttpProxy=http://127.0.0.1 33210\n"
         "httpsProxy=http://127.0.0.1 33210\nsocksProxy=socks://127.0.0.1 33211\n",
         {}},
        {"every copy of a key, translations and subgroups kept, missing keys in the group's last section",
         "[Proxy Settings]\nhttpProxy[de]=x\nhttpProxy=a\n[Proxy Settings][Sub]\nProxyType=7\n"
         "[Proxy Settings]\nhttpProxy=b\n",
         true,
         "[Proxy Settings]\nhttpProxy[de]=x\nhttpProxy=http://127.0.0.1 33210\n[Proxy Settings][Sub]\nProxyType=7\n"
         "[Proxy Settings]\nhttpProxy=http://127.0.0.1 33210\nProxyType=1\nhttpsProxy=http://127.0.0.1 33210\n"
         "socksProxy=socks://127.0.0.1 33211\n",
         {{{"Proxy Settings", "Sub"}, "ProxyType", "7"}}},
        {"turning off changes the switch alone", "[Proxy Settings]\n" + on + "NoProxyFor=.local\n", false,
         "[Proxy Settings]\nProxyType=0\nhttpProxy=http://127.0.0.1 33210\nhttpsProxy=http://127.0.0.1 33210\n"
         "socksProxy=socks://127.0.0.1 33211\nNoProxyFor=.local\n",
         {{{"Proxy Settings"}, "httpProxy", "http://127.0.0.1 33210"}}},
    };
    for (const auto& c : cases) {
        TempFolder root;
        const fs::path config = root / "config";
        if (c.before) {
            fs::create_directories(config);
            writeText(config / "kioslaverc", *c.before);
        }
        const auto entries = kdeProxyEntries(ProxyPorts{}, c.enabled);

        ASSERT_TRUE(writeKdeProxyFile(config, entries)) << c.name;
        EXPECT_EQ(readText(config / "kioslaverc"), c.after) << c.name;
        for (const auto& entry : entries)
            EXPECT_EQ(kreadconfig(config, {"Proxy Settings"}, entry.key), entry.value) << c.name << ": " << entry.key;
        for (const auto& other : c.others)
            EXPECT_EQ(kreadconfig(config, other.groups, other.key), other.value) << c.name << ": " << other.key;
    }
}

TEST(KdeProxyFile, ANewFileAndFolderAreTheUsersAloneAndAnExistingFileKeepsItsMode) {
    TempFolder root;
    const fs::path config = root / "made" / "config";
    ASSERT_TRUE(writeKdeProxyFile(config, kdeProxyEntries(ProxyPorts{}, true)));
    EXPECT_EQ(permissionsOf(config), mode_t{0700});
    EXPECT_EQ(permissionsOf(config / "kioslaverc"), mode_t{0600});

    ::chmod((config / "kioslaverc").c_str(), 0640);
    ASSERT_TRUE(writeKdeProxyFile(config, kdeProxyEntries(ProxyPorts{}, false)));
    EXPECT_EQ(permissionsOf(config / "kioslaverc"), mode_t{0640});
    EXPECT_EQ(kreadconfig(config, {"Proxy Settings"}, "ProxyType"), "0");
}

// What KConfig handles in ways of its own is left to kwriteconfig: nothing
// is written and the file stays as it was.
TEST(KdeProxyFile, FilesTheRewriteLeavesToKConfigAreNotTouched) {
    struct Case {
        std::string name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"immutable file", "[$i]\n[Proxy Settings]\nProxyType=0\n"},
        {"immutable group", "[Proxy Settings][$i]\nProxyType=0\n"},
        {"a deleted group", "[Proxy Settings][$d]\n"},
        {"a key with options", "[Proxy Settings]\nhttpProxy[$e]=$HTTP_PROXY\n"},
        {"the group's header followed by more", "[Proxy Settings] # mine\nProxyType=0\n"},
        {"a NUL byte", std::string("[Proxy Settings]\nProxyType=0\n\0", 30)},
    };
    for (const auto& c : cases) {
        TempFolder root;
        writeText(root / "kioslaverc", c.text);
        EXPECT_FALSE(writeKdeProxyFile(root.path(), kdeProxyEntries(ProxyPorts{}, true))) << c.name;
        EXPECT_EQ(readText(root / "kioslaverc"), c.text) << c.name;
    }

    TempFolder root;
    fs::create_directories(root / "dotfiles");
    writeText(root / "dotfiles" / "kioslaverc", "[Proxy Settings]\nProxyType=0\n");
    fs::create_symlink(root / "dotfiles" / "kioslaverc", root / "kioslaverc");
    EXPECT_FALSE(writeKdeProxyFile(root.path(), kdeProxyEntries(ProxyPorts{}, true))) << "a link";
    EXPECT_TRUE(fs::is_symlink(root / "kioslaverc"));

    TempFolder other;
    fs::create_directories(other / "kioslaverc");
    EXPECT_FALSE(writeKdeProxyFile(other.path(), kdeProxyEntries(ProxyPorts{}, true))) << "a folder";
}

}  // namespace
}  // namespace lumox

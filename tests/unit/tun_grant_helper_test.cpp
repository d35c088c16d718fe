// The grant helper's check of the binary it is asked to give capabilities
// to: real files, folders and links, in a folder that, unlike /tmp, nobody
// else may write.
#include "grantable_core.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace lumox {
namespace {

namespace fs = std::filesystem;
using lumox::tungrant::checkGrantableCore;

constexpr uid_t otherUser = 65534;

// A folder no one else may write, nor any folder above it: the build tree,
// unless it lies under /tmp (a fresh clone there), else the home folder.
fs::path privateParent() {
    const auto othersMayWrite = [](fs::path folder) {
        for (folder = fs::weakly_canonical(folder);; folder = folder.parent_path()) {
            if ((fs::status(folder).permissions() & (fs::perms::group_write | fs::perms::others_write)) != fs::perms::none)
                return true;
            if (folder == folder.root_path()) return false;
        }
    };
    const fs::path buildTree = fs::path(LUMOX_BIN_DIR).parent_path();
    if (!othersMayWrite(buildTree)) return buildTree;
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : buildTree;
}

class GrantableCore : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (privateParent() / ".lumox-tun-grant-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::permissions(root, fs::perms(0755));
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path folder(const std::string& name, fs::perms mode = fs::perms(0755)) const {
        const fs::path made = root / name;
        fs::create_directories(made);
        fs::permissions(made, mode);
        return made;
    }
    fs::path binary(const fs::path& where, fs::perms mode = fs::perms(0755)) const {
        const fs::path file = where / "clash.mihomo";
        std::ofstream(file) << "core";
        fs::permissions(file, mode);
        return file;
    }

    fs::path root;
    // The product trusts root alone; here the test's own files count as
    // root's (they may be the same user).
    const std::vector<uid_t> trusted = {0, ::geteuid()};
};

TEST_F(GrantableCore, OnlyAnInstalledCoreNobodyElseCanReplaceIsGranted) {
    ASSERT_TRUE(checkGrantableCore(binary(folder("sound")), {root / "sound" / "clash.mihomo"}, trusted).refusal.empty())
        << "the build tree itself must be writable by its owner only";
    const fs::path writableByOthers = folder("open", fs::perms(0777));
    const struct {
        const char* label;
        fs::path requested;
        std::vector<fs::path> known;  // empty: the requested path itself
        std::string refusal;          // empty: granted
    } cases[] = {
        {"a root-owned core in root-owned folders", binary(folder("installed")), {}, ""},
        {"a core others may write", binary(folder("groupfile"), fs::perms(0775)), {}, "is writable by others"},
        {"a core in a folder others may write", binary(writableByOthers), {}, "is writable by others"},
        {"a core below a folder others may write", binary(folder("open/deeper")), {}, "is writable by others"},
        {"a core where none is installed", binary(folder("elsewhere")), {root / "installed" / "clash.mihomo"},
         "is not where the core is installed"},
        {"a relative path", "clash.mihomo", {}, "is not an absolute path"},
        {"a missing file", root / "missing" / "clash.mihomo", {}, "does not exist"},
    };
    for (const auto& run : cases) {
        const auto known = run.known.empty() ? std::vector<fs::path>{run.requested} : run.known;
        const auto check = checkGrantableCore(run.requested, known, trusted);
        if (run.refusal.empty()) {
            EXPECT_EQ(check.refusal, "") << run.label;
            EXPECT_EQ(check.core, fs::canonical(run.requested)) << run.label;
        } else {
            EXPECT_NE(check.refusal.find(run.refusal), std::string::npos) << run.label << ": " << check.refusal;
            EXPECT_TRUE(check.core.empty()) << run.label;
        }
    }
}

TEST_F(GrantableCore, ACoreOwnedByAnotherUserIsRefused) {
    const fs::path core = binary(folder("owned"));
    std::vector<uid_t> rootOnly = {0};
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(core.c_str(), otherUser, otherUser), 0);
    }
    // As root the file now belongs to another user; otherwise it is the
    // test user's, which the product does not trust either.
    const auto check = checkGrantableCore(core, {core}, rootOnly);
    EXPECT_NE(check.refusal.find("is owned by user"), std::string::npos) << check.refusal;
}

TEST_F(GrantableCore, LinksAreFollowedAndTheirTargetChecked) {
    const fs::path installed = binary(folder("installed"));
    const fs::path swapped = binary(folder("open", fs::perms(0777)));
    // The known location is a link that someone pointed at a core they can
    // replace: refused, whatever the link's own folder.
    const fs::path links = folder("links");
    fs::create_symlink(swapped, links / "mihomo");
    const auto toSwapped = checkGrantableCore(links / "mihomo", {links / "mihomo"}, trusted);
    EXPECT_NE(toSwapped.refusal.find("is writable by others"), std::string::npos) << toSwapped.refusal;
    // A link the caller controls, pointing at the installed core: the grant
    // goes to the installed file itself, never through the link.
    fs::create_symlink(installed, root / "open" / "to-installed");
    const auto throughLink = checkGrantableCore(root / "open" / "to-installed", {installed}, trusted);
    EXPECT_EQ(throughLink.refusal, "");
    EXPECT_EQ(throughLink.core, fs::canonical(installed));
    // A link the caller controls, naming a known location's link target
    // elsewhere, does not make that target known.
    const auto unknown = checkGrantableCore(root / "open" / "to-installed", {links / "mihomo"}, trusted);
    EXPECT_NE(unknown.refusal.find("is not where the core is installed"), std::string::npos) << unknown.refusal;
}

}  // namespace
}  // namespace lumox

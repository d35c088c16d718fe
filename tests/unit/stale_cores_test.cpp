// The stale-core kill reaches only the cores of the bridge's own data folder
// and user: real stand-in cores and the system's pkill.
#include "support/bridge_harness.hpp"
#include "support/e2e_host.hpp"
#include "support/standin_process.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace lumox {
namespace {

using lumox::testing::BridgeHarness;
using lumox::testing::processesMentioning;
using lumox::testing::StandinProcess;
using lumox::testing::TempFolder;
using lumox::testing::waitUntil;
using lumox::testing::writeText;
namespace fs = std::filesystem;

fs::path runtimeFile(const fs::path& dataFolder) { return dataFolder / ".lumox-runtime-config.yaml"; }

// A stand-in core started through its launcher for a data folder, as the
// supervisor starts it; returns once the launcher has become the core.
std::unique_ptr<StandinProcess> coreFor(const fs::path& dataFolder) {
    writeText(runtimeFile(dataFolder), "mode: rule\n");
    auto core = std::make_unique<StandinProcess>(
        lumox::testing::standinLauncher(),
        std::vector<std::string>{"-d", dataFolder.string(), "-f", runtimeFile(dataFolder).string()});
    EXPECT_TRUE(waitUntil(
        [&] {
            for (pid_t pid : processesMentioning(runtimeFile(dataFolder).string())) {
                std::ifstream name("/proc/" + std::to_string(pid) + "/comm");
                std::string comm;
                std::getline(name, comm);
                if (comm == "clash.mihomo") return true;
            }
            return false;
        },
        std::chrono::seconds(10)));
    return core;
}

// A bridge whose data folder lies under `dataHome` and whose pkill is the
// system's.
struct KillingBridge {
    explicit KillingBridge(const fs::path& dataHome) {
        harness.platform = Platform::forLinux({harness.home.path(), harness.resources.path(), "tester", harness.toolsFolder()},
                                              dataHome, harness.home.path() / ".config");
        fs::create_directories(harness.toolsFolder());
        fs::create_symlink("/usr/bin/pkill", harness.toolsFolder() / "pkill");
        harness.start();
    }
    BridgeHarness harness;
};

TEST(StaleCores, OnlyTheCoresOfTheOwnDataFolderAreKilledWithItsPathMatchedLiterally) {
    TempFolder root;
    // Read as a pattern, "a.b+(c)" matches "aXbbc" and not itself.
    const fs::path ours = root / "a.b+(c)" / "lumox";
    const fs::path other = root / "aXbbc" / "lumox";
    // The same folder name under another home.
    const fs::path elsewhere = root / "home2" / "a.b+(c)" / "lumox";
    auto ourCore = coreFor(ours);
    auto otherCore = coreFor(other);
    auto elsewhereCore = coreFor(elsewhere);

    KillingBridge bridge(root / "a.b+(c)");
    bridge.harness.bridge->supervisor().killStaleMihomo();

    EXPECT_TRUE(ourCore->waitForExit(std::chrono::seconds(10)).has_value()) << "the own core survived";
    EXPECT_TRUE(otherCore->running()) << "a core of another data folder was killed";
    EXPECT_TRUE(elsewhereCore->running()) << "a core of the same folder name under another home was killed";
}

TEST(StaleCores, AnotherUsersCoreOfTheSameFolderIsLeftRunning) {
    if (::geteuid() != 0) GTEST_SKIP() << "starting another user's process needs root";
    TempFolder root;
    const fs::path ours = root / "share" / "lumox";
    fs::create_directories(ours);
    const std::string commandLine = runtimeFile(ours).string();
    // A process of user 65534 whose command line is that of a core of this folder.
    const pid_t foreign = ::fork();
    if (foreign == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
        ::execl("/bin/sh", "sh", "-c", "sleep 30; :", "clash.mihomo", "-d", ours.c_str(), "-f", commandLine.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(126);
    }
    ASSERT_GT(foreign, 0);
    ASSERT_TRUE(waitUntil([&] { return !processesMentioning(commandLine).empty(); }, std::chrono::seconds(10)));

    KillingBridge bridge(root / "share");
    bridge.harness.bridge->supervisor().killStaleMihomo();

    int status = 0;
    EXPECT_EQ(::waitpid(foreign, &status, WNOHANG), 0) << "another user's process was killed";
    ::kill(foreign, SIGKILL);
    ::waitpid(foreign, &status, 0);
}

}  // namespace
}  // namespace lumox

// The product end to end: lumox-headless driving the stand-in core (as a
// real process from the build's resources folder), the stand-in panel, and
// fake desktop tools that record how the system proxy is set.
#include "config/protected_store.hpp"
#include "lumox/build_settings.hpp"
#include "support/answer_scripts.hpp"
#include "support/headless_process.hpp"
#include "support/standin_net.hpp"
#include "support/standin_panel_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace lumox {
namespace {

using lumox::testing::HeadlessProcess;
using lumox::testing::rejected;
using lumox::testing::resolved;
using lumox::testing::readText;
using lumox::testing::StandinPanelProcess;
using lumox::testing::TempFolder;
using lumox::testing::writeText;

namespace fs = std::filesystem;

const std::string subscriptionToken = "7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a";

// A loopback TCP port that accepts connections (the kernel completes them
// from the backlog), standing in for a proxy node's server.
class NodeListener {
public:
    NodeListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 64);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~NodeListener() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

int closedPort() {
    return lumox::testing::freeLoopbackPorts(1).front();
}

bool controllerAnswers() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(33212);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

class EndToEnd : public ::testing::Test {
protected:
    EndToEnd()
        : deadPort(closedPort()),
          panel({"--node", "HK 01=127.0.0.1:" + std::to_string(node.port()), "--node",
                 "Dead 02=127.0.0.1:" + std::to_string(deadPort)}) {
        addTool("gsettings", "if [ \"$1\" = list-schemas ]; then printf 'org.gnome.system.proxy\\n'; fi");
        // Stale cores are killed for real, but only those of this test's
        // folder: the product's patterns would match other tests' cores too.
        addTool("pkill", "if [ \"$1\" = -9 ]; then signal=-9; else signal=-15; fi\n"
                         "/usr/bin/pkill $signal -f '" + folder.path().string() + "/.*config.yaml'");
    }
    void TearDown() override {
        // The product's own account of a failure is its diagnostic log.
        if (HasFailure()) std::cerr << "--- diagnostic log ---\n" << logText() << "--- end of log ---\n";
    }
    ~EndToEnd() override {
        // A core left by a failed test must not answer the next one.
        ::system(("/usr/bin/pkill -9 -f '" + folder.path().string() + "' >/dev/null 2>&1").c_str());
    }

    void addTool(const std::string& name, const std::string& body) {
        const fs::path tool = folder / "tools" / name;
        writeText(tool, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + (folder / "tools" / (name + ".calls")).string() + "'\n" + body +
                            "\nexit 0\n");
        fs::permissions(tool, fs::perms::owner_all);
    }
    std::vector<std::string> gsettingsCalls() const {
        std::istringstream text(readText(folder / "tools" / "gsettings.calls"));
        std::vector<std::string> calls;
        for (std::string line; std::getline(text, line);)
            if (line.starts_with("set org.gnome.system.proxy mode")) calls.push_back(line);
        return calls;
    }
    std::unique_ptr<HeadlessProcess> startHost() {
        return std::make_unique<HeadlessProcess>(std::vector<std::string>{
            "--home", (folder / "home").string(), "--resources", std::string(LUMOX_BIN_DIR) + "/../resources", "--tools",
            (folder / "tools").string(), "--user", "tester"});
    }
    std::string subscribeURL() const {
        return panel.url("/api/v1/client/subscribe?token=" + subscriptionToken + "&flag=clash.meta");
    }
    fs::path dataFolder() const { return folder / "home" / ".local" / "share" / "lumox"; }
    std::string logText() const { return readText(dataFolder() / "native-webview.log"); }

    TempFolder folder;
    NodeListener node;
    int deadPort;
    StandinPanelProcess panel;
};

TEST_F(EndToEnd, ConnectAndDisconnectThroughTheRealCore) {
    auto host = startHost();
    // Nothing stored and no core: the health check has nothing to ask.
    EXPECT_EQ(host->call("1", "startProxy"), rejected("1", "NODE_UNAVAILABLE"));

    EXPECT_EQ(host->call("2", "updateConfig", Json::array({subscribeURL()})), resolved("2", "true"));
    EXPECT_TRUE(controllerAnswers());
    EXPECT_EQ(host->call("3", "setProxy", Json::array({"Lumox", "HK 01"})), resolved("3", "true"));

    const std::string servers = host->call("4", "getServers");
    EXPECT_NE(servers.find(R"("now":"HK 01")"), std::string::npos) << servers;
    EXPECT_EQ(servers.find("自动选择"), std::string::npos) << servers;

    EXPECT_EQ(host->call("5", "startProxy"), resolved("5", "true"));
    EXPECT_NE(logText().find("native.proxy.health: available=true status=200 delay="), std::string::npos);
    EXPECT_EQ(host->call("6", "startProxy"), resolved("6", "true"));
    EXPECT_EQ(host->call("7", "stopProxy"), resolved("7", "true"));
    EXPECT_EQ(host->call("8", "closeProxy"), resolved("8", "true"));
    EXPECT_EQ(gsettingsCalls(), (std::vector<std::string>{"set org.gnome.system.proxy mode manual",
                                                          "set org.gnome.system.proxy mode none"}));

    // A node whose server does not answer fails the check; nothing is set.
    EXPECT_EQ(host->call("9", "setProxy", Json::array({"Lumox", "Dead 02"})), resolved("9", "true"));
    EXPECT_EQ(host->call("10", "startProxy"), rejected("10", "NODE_UNAVAILABLE"));
    EXPECT_EQ(gsettingsCalls().size(), 2u);

    EXPECT_EQ(host->shutdown(), 0);
    EXPECT_FALSE(controllerAnswers());
    EXPECT_FALSE(fs::exists(dataFolder() / ".lumox-runtime-config.yaml"));
    const std::string log = logText();
    EXPECT_TRUE(log.ends_with("native.shutdown.complete\n")) << log.substr(log.size() > 400 ? log.size() - 400 : 0);
    EXPECT_EQ(log.find(subscriptionToken), std::string::npos);
}

TEST_F(EndToEnd, RestoreSetsTheProxyAgainAfterARunThatDidNotShutDown) {
    {
        auto host = startHost();
        ASSERT_EQ(host->call("1", "updateConfig", Json::array({subscribeURL()})), resolved("1", "true"));
        ASSERT_EQ(host->call("2", "setProxy", Json::array({"Lumox", "HK 01"})), resolved("2", "true"));
        ASSERT_EQ(host->call("3", "startProxy"), resolved("3", "true"));
        ASSERT_EQ(host->shutdown(), 0);
    }
    // A clean shutdown cleared the proxy; a crash would have left the intent.
    const fs::path settingsFile = dataFolder() / "lumox-local.json";
    Json settings = Json::parse(readText(settingsFile));
    EXPECT_EQ(settings["proxyEnabled"], false);
    settings["proxyEnabled"] = true;
    writeText(settingsFile, settings.dump());

    auto host = startHost();
    host->send(Json{{"op", "restore"}});
    for (int i = 0; i < 600 && logText().find("native.proxy.restore.ok") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(logText().find("native.proxy.restore.ok"), std::string::npos);
    EXPECT_EQ(gsettingsCalls().back(), "set org.gnome.system.proxy mode manual");
    EXPECT_EQ(host->shutdown(), 0);
    EXPECT_EQ(gsettingsCalls().back(), "set org.gnome.system.proxy mode none");
    EXPECT_FALSE(controllerAnswers());
}

TEST_F(EndToEnd, ConnectReportsAFailedRebuildAndACoreThatNeverAnswers) {
    {
        auto host = startHost();
        ASSERT_EQ(host->call("1", "updateConfig", Json::array({subscribeURL()})), resolved("1", "true"));
        ASSERT_EQ(host->shutdown(), 0);
    }
    // The rebuilt configuration cannot be written: its path is a folder.
    fs::remove(dataFolder() / ".lumox-config.dat");
    fs::create_directory(dataFolder() / ".lumox-config.dat");
    {
        auto host = startHost();
        const std::string answer = host->call("1", "startProxy");
        EXPECT_TRUE(answer.starts_with(R"(window.__nativeBridgeReject && window.__nativeBridgeReject("1", ")")) << answer;
        EXPECT_NE(logText().find("native.startProxy.error: "), std::string::npos);
        ASSERT_EQ(host->shutdown(), 0);
    }
    fs::remove(dataFolder() / ".lumox-config.dat");
    // A subscription the core refuses (two proxies of one name): it exits at
    // once and the controller never answers.
    ProtectedStore(std::string(build_settings::scramblerKeyText), "tester")
        .writeProtectedString("proxies:\n  - {name: A, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: p}\n"
                              "  - {name: A, type: ss, server: 127.0.0.1, port: 2, cipher: aes-128-gcm, password: p}\n",
                              dataFolder() / ".lumox-subscribe.dat");
    auto host = startHost();
    EXPECT_EQ(host->call("2", "startProxy", Json::array(), std::chrono::seconds(90)), rejected("2", "mihomo start timeout"));
    EXPECT_NE(logText().find("native.mihomo.exit: status=1 "), std::string::npos);
    EXPECT_EQ(gsettingsCalls().size(), 0u);
    EXPECT_EQ(host->shutdown(), 0);
}

TEST_F(EndToEnd, ShutdownLeavesTheSettingsAloneWhenTheProxyWasNotSet) {
    auto host = startHost();
    ASSERT_EQ(host->call("1", "getSettings").empty(), false);
    const std::string before = readText(dataFolder() / "lumox-local.json");
    EXPECT_EQ(host->shutdown(), 0);
    EXPECT_EQ(readText(dataFolder() / "lumox-local.json"), before);
    EXPECT_TRUE(gsettingsCalls().empty());
}

}  // namespace
}  // namespace lumox

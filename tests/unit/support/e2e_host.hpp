#pragma once

#include "support/headless_process.hpp"
#include "support/standin_panel_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumox::testing {

// A loopback TCP port that accepts connections (the kernel completes them
// from the backlog), standing in for a proxy node's server.
class NodeListener {
public:
    NodeListener();
    ~NodeListener();
    NodeListener(const NodeListener&) = delete;
    NodeListener& operator=(const NodeListener&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Whether something accepts connections on 127.0.0.1:port.
bool portAnswers(int port);

// The processes (other than zombies) whose command line contains text.
std::vector<pid_t> processesMentioning(const std::string& text);

// The product end to end: lumox-headless driving the stand-in core (as a
// real process from the build's resources folder), the stand-in panel with
// a live node "HK 01" and a dead one "Dead 02", and fake desktop tools that
// record how the system proxy is set.
class EndToEnd : public ::testing::Test {
protected:
    static inline const std::string subscriptionToken = "7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a";

    EndToEnd();
    ~EndToEnd() override;
    void TearDown() override;

    void addTool(const std::string& name, const std::string& body);
    std::vector<std::string> gsettingsCalls() const;
    // environment: "NAME=value" entries added to the host's (and so the core's).
    std::unique_ptr<HeadlessProcess> startHost(const std::vector<std::string>& environment = {});
    std::string subscribeURL() const;
    std::filesystem::path dataFolder() const;
    std::string logText() const;
    // Polls the diagnostic log (bounded) for a text.
    bool waitForLog(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    // The process id of the last "native.mihomo.started" line.
    pid_t lastStartedCore() const;
    // The node "HK 01" stops answering.
    void stopLiveNode() { node.reset(); }

    TempFolder folder;
    std::unique_ptr<NodeListener> node = std::make_unique<NodeListener>();
    int deadPort;
    StandinPanelProcess panel;
};

}  // namespace lumox::testing

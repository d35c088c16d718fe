#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumox::testing {

// The stand-in service panel (lumox-standin-panel from the build's program
// folder) running as a child process: started with the given options, ready
// once the constructor returns, stopped when the value goes away.
class StandinPanelProcess {
public:
    // Throws std::runtime_error when the panel cannot be started or does not
    // report its port.
    explicit StandinPanelProcess(const std::vector<std::string>& options = {});
    ~StandinPanelProcess();
    StandinPanelProcess(const StandinPanelProcess&) = delete;
    StandinPanelProcess& operator=(const StandinPanelProcess&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT", followed by `path`.
    std::string url(const std::string& path = "") const;

    // Asks the panel to stop (SIGTERM), waits for it and gives its exit code,
    // or 128 plus the signal that ended it. Later calls give the same value.
    int stop();

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    int exitCode_ = -1;
};

}  // namespace lumox::testing

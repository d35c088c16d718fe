#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumox {

// Runs a program (no shell: the arguments are its argv) and waits for it.
// True when it could be started and exited with status 0. Its output is
// discarded (sent to /dev/null, so a chatty program can never block).
bool runProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments);

struct ProcessOutput {
    bool ok = false;
    int status = -1;  // the exit status (128 + signal); -1 when it could not be started
    // Standard output followed by standard error; on a launch failure, the
    // reason.
    std::string output;
};

// Runs a program and collects both output streams in full (read while it runs).
ProcessOutput runProcessOutput(const std::filesystem::path& executable, const std::vector<std::string>& arguments);

// What a launched program wrote: the start of its standard error, and the
// last lines of both streams (at most `tailLines` lines and `tailBytes`
// bytes each).
struct LaunchedOutput {
    std::string errorHead;
    std::vector<std::string> outputTail;
    std::vector<std::string> errorTail;
};

// A launched program that outlives the call: both its streams are drained
// while it runs (keeping the first `keptErrorBytes` of standard error and
// the tails of both), and `onExit` runs on a waiter thread when it ends.
class LaunchedProcess {
public:
    using ExitHandler = std::function<void(int status, const LaunchedOutput& output)>;
    static constexpr std::size_t tailLines = 20;
    static constexpr std::size_t tailBytes = 4096;

    // Throws std::system_error when the program cannot be started.
    static std::shared_ptr<LaunchedProcess> launch(const std::filesystem::path& executable,
                                                   const std::vector<std::string>& arguments, std::size_t keptErrorBytes,
                                                   ExitHandler onExit);
    ~LaunchedProcess();

    pid_t pid() const { return pid_; }
    bool isRunning() const;
    // The platform's terminate request (SIGTERM); does not wait.
    void terminate() const;
    // SIGKILL, for a program that ignored the terminate request.
    void forceKill() const;

private:
    explicit LaunchedProcess(pid_t pid) : pid_(pid) {}

    struct State;
    pid_t pid_;
    std::shared_ptr<State> state_;
};

}  // namespace lumox

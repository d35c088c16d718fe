#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace lumox::testing {

// The stand-in core's launcher as the build installs it ("clash" in the
// resources folder's libs/linux).
std::filesystem::path standinLauncher();

// A program started for a test, with both its output streams collected.
// Terminated (SIGTERM, then SIGKILL) if still
// running when the value goes away.
class StandinProcess {
public:
    // environment entries are set (or replaced) on top of the test's own.
    StandinProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {});
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    bool running();
    void terminate();
    // Sends the program a signal of the test's choosing (SIGKILL for a crash,
    // SIGSTOP for a hang).
    void signal(int number);
    // The exit status once the program has ended within limit; -1 when it
    // ended by a signal; nothing when it is still running.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    // What the program has written to standard output or standard error so
    // far (all of it once it has ended).
    std::string standardOutput() { return collected(output_); }
    std::string standardError() { return collected(error_); }

private:
    struct Stream {
        std::thread reader;
        std::mutex mutex;
        std::string text;
    };
    void collect(Stream& stream, int fd);
    std::string collected(Stream& stream);

    pid_t pid_ = -1;
    std::optional<int> status_;
    Stream output_;
    Stream error_;
};

}  // namespace lumox::testing

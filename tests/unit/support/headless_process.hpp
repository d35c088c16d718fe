#pragma once

#include "platform/text/json_writer.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumox::testing {

// lumox-headless as a child process driven line by line: calls are written
// to its standard input and their answers read from its standard output.
class HeadlessProcess {
public:
    // `environment` ("NAME=value" entries) is added to this process's own,
    // replacing entries of the same names.
    HeadlessProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    ~HeadlessProcess();
    HeadlessProcess(const HeadlessProcess&) = delete;
    HeadlessProcess& operator=(const HeadlessProcess&) = delete;

    void send(const Json& line);
    // Sends a bridge call and returns the script that answers it.
    std::string call(const std::string& id, const std::string& name, const Json& args = Json::array(),
                     std::chrono::seconds limit = std::chrono::seconds(60));
    // Sends {"op":"shutdown"} and waits for the host to exit; its status.
    int shutdown();
    // Sends `signal` and waits for the host to exit; its exit status, or -1
    // when the signal ended it.
    int signalAndWait(int signal);
    // Ends the host with SIGKILL, as a crash would.
    void kill();
    // Whether the host has evaluated exactly this script in the page `times`
    // times (reading its output for at most limit while it has not yet).
    bool evaluated(const std::string& script, std::chrono::milliseconds limit, std::size_t times = 1);

private:
    std::string readLine(std::chrono::steady_clock::time_point deadline);
    // The evaluated script of an output line; empty for any other line.
    std::string recordScript(const std::string& line);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
    std::vector<std::string> scripts_;  // every script evaluated so far
};

}  // namespace lumox::testing

#include "support/standin_panel_process.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumox::testing {
namespace {

// Reads up to the first line break; gives up when the writer closes its end
// or nothing arrives for a minute (a panel that hangs must not hang the test).
std::string readFirstLine(int descriptor) {
    std::string line;
    while (line.find('\n') == std::string::npos) {
        pollfd ready{descriptor, POLLIN, 0};
        const int polled = poll(&ready, 1, 60'000);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        char buffer[256];
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        line.append(buffer, static_cast<std::size_t>(count));
    }
    return line.substr(0, line.find('\n'));
}

}  // namespace

StandinPanelProcess::StandinPanelProcess(const std::vector<std::string>& options) {
    const std::string program = std::string(LUMOX_BIN_DIR) + "/lumox-standin-panel";
    std::vector<std::string> arguments = {program};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for the panel");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
    const std::string line = readFirstLine(output[0]);
    close(output[0]);
    const auto report = nlohmann::json::parse(line, nullptr, false);
    if (!report.is_object() || !report.contains("port") || !report["port"].is_number_unsigned()) {
        stop();
        throw std::runtime_error("the panel did not report its port: \"" + line + "\"");
    }
    port_ = report["port"].get<std::uint16_t>();
}

StandinPanelProcess::~StandinPanelProcess() {
    stop();
}

std::string StandinPanelProcess::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int StandinPanelProcess::stop() {
    if (pid_ <= 0) return exitCode_;
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode_;
}

}  // namespace lumox::testing

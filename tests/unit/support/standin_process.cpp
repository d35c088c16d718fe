#include "support/standin_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumox::testing {

std::filesystem::path standinLauncher() {
    return std::filesystem::path(LUMOX_BIN_DIR) / ".." / "resources" / "libs" / "linux" / "clash";
}

StandinProcess::StandinProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment) variables[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);

    std::vector<std::string> argText = {program.string()};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : argText) argv.push_back(text.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    int outputFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(outputFds, O_CLOEXEC) != 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    const int spawned = ::posix_spawn(&pid_, argText[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ::close(outputFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        ::close(outputFds[0]);
        throw std::runtime_error("posix_spawn " + argText[0] + ": " + std::strerror(spawned));
    }
    const auto collect = [this](int fd, std::string& text) {
        char buffer[4096];
        ssize_t received;
        while ((received = ::read(fd, buffer, sizeof buffer)) > 0 || (received < 0 && errno == EINTR))
            if (received > 0) {
                std::lock_guard lock(errorMutex_);
                text.append(buffer, static_cast<std::size_t>(received));
            }
        ::close(fd);
    };
    reader_ = std::thread(collect, pipeFds[0], std::ref(errorText_));
    outputReader_ = std::thread(collect, outputFds[0], std::ref(outputText_));
}

StandinProcess::~StandinProcess() {
    if (running()) {
        terminate();
        if (!waitForExit(std::chrono::seconds(5))) {
            ::kill(pid_, SIGKILL);
            waitForExit(std::chrono::seconds(5));
        }
    }
    if (reader_.joinable()) reader_.join();
    if (outputReader_.joinable()) outputReader_.join();
}

bool StandinProcess::running() { return !waitForExit(std::chrono::milliseconds(0)); }

void StandinProcess::terminate() { ::kill(pid_, SIGTERM); }

std::optional<int> StandinProcess::waitForExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!status_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

std::string StandinProcess::standardError() {
    if (status_ && reader_.joinable()) reader_.join();
    std::lock_guard lock(errorMutex_);
    return errorText_;
}

}  // namespace lumox::testing

namespace lumox::testing {

std::string StandinProcess::standardOutput() {
    if (status_ && outputReader_.joinable()) outputReader_.join();
    std::lock_guard lock(errorMutex_);
    return outputText_;
}

}  // namespace lumox::testing

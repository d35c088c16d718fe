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

    int outputFds[2], errorFds[2];
    if (::pipe2(outputFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(errorFds, O_CLOEXEC) != 0) {
        ::close(outputFds[0]);
        ::close(outputFds[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorFds[1], STDERR_FILENO);
    const int spawned = ::posix_spawn(&pid_, argText[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outputFds[1]);
    ::close(errorFds[1]);
    if (spawned != 0) {
        ::close(outputFds[0]);
        ::close(errorFds[0]);
        throw std::runtime_error("posix_spawn " + argText[0] + ": " + std::strerror(spawned));
    }
    collect(output_, outputFds[0]);
    collect(error_, errorFds[0]);
}

void StandinProcess::collect(Stream& stream, int fd) {
    stream.reader = std::thread([&stream, fd] {
        char buffer[4096];
        ssize_t received;
        while ((received = ::read(fd, buffer, sizeof buffer)) > 0 || (received < 0 && errno == EINTR))
            if (received > 0) {
                std::lock_guard lock(stream.mutex);
                stream.text.append(buffer, static_cast<std::size_t>(received));
            }
        ::close(fd);
    });
}

StandinProcess::~StandinProcess() {
    if (running()) {
        terminate();
        if (!waitForExit(std::chrono::seconds(5))) {
            ::kill(pid_, SIGKILL);
            waitForExit(std::chrono::seconds(5));
        }
    }
    for (Stream* stream : {&output_, &error_})
        if (stream->reader.joinable()) stream->reader.join();
}

bool StandinProcess::running() { return !waitForExit(std::chrono::milliseconds(0)); }

void StandinProcess::terminate() { ::kill(pid_, SIGTERM); }

void StandinProcess::signal(int number) { ::kill(pid_, number); }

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

std::string StandinProcess::collected(Stream& stream) {
    if (status_ && stream.reader.joinable()) stream.reader.join();
    std::lock_guard lock(stream.mutex);
    return stream.text;
}

}  // namespace lumox::testing

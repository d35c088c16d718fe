#include "support/headless_process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumox::testing {

HeadlessProcess::HeadlessProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argvStorage = {std::string(LUMOX_BIN_DIR) + "/lumox-headless"};
    argvStorage.insert(argvStorage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argvStorage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The given entries replace inherited ones of the same name (a program
    // reads the first of two).
    const auto named = [](const std::string& entry, const std::string& other) {
        const auto equals = other.find('=');
        return equals != std::string::npos && entry.compare(0, equals + 1, other, 0, equals + 1) == 0;
    };
    std::vector<std::string> envStorage;
    for (char** entry = environ; *entry; ++entry) {
        const std::string inherited(*entry);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& given) { return named(inherited, given); }))
            envStorage.push_back(inherited);
    }
    envStorage.insert(envStorage.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& entry : envStorage) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (error != 0) throw std::runtime_error("cannot start lumox-headless");
}

HeadlessProcess::~HeadlessProcess() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
}

void HeadlessProcess::send(const Json& line) {
    const std::string text = line.dump() + "\n";
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write");
}

std::string HeadlessProcess::readLine(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd poll{output_, POLLIN, 0};
        if (::poll(&poll, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return {};
        buffered_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string HeadlessProcess::call(const std::string& id, const std::string& name, const Json& args, std::chrono::seconds limit) {
    send(Json{{"message", "nativeBridge"}, {"body", {{"id", id}, {"name", name}, {"args", args}}}});
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::string marker = "(\"" + id + "\", ";
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string line = readLine(deadline);
        if (line.empty()) break;
        const std::string script = recordScript(line);
        if (script.find(marker) != std::string::npos) return script;
    }
    return {};
}

std::string HeadlessProcess::recordScript(const std::string& line) {
    const Json parsed = Json::parse(line, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("evaluate") || !parsed["evaluate"].is_string()) return {};
    scripts_.push_back(parsed["evaluate"]);
    return scripts_.back();
}

bool HeadlessProcess::evaluated(const std::string& script, std::chrono::milliseconds limit, std::size_t times) {
    std::size_t seen = static_cast<std::size_t>(std::count(scripts_.begin(), scripts_.end(), script));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (seen < times && std::chrono::steady_clock::now() < deadline) {
        const std::string line = readLine(deadline);
        if (line.empty()) return false;
        if (recordScript(line) == script) ++seen;
    }
    return seen >= times;
}

void HeadlessProcess::kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

int HeadlessProcess::shutdown() {
    send(Json{{"op", "shutdown"}});
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lumox::testing

namespace lumox::testing {

int HeadlessProcess::signalAndWait(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lumox::testing

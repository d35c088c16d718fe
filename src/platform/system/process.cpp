/*
 * Starts programs with posix_spawn and gathers what they write, either while the caller waits or
 * on a detached waiter thread. When output is wanted, the steps are: make two pipes, spawn, close
 * the parent's write ends, drain both read ends to their end, and then reap the child. That order
 * matters, since draining ends when no write end is left open and a child blocked on a full pipe
 * cannot exit. A launched program's handle and its waiter thread share a small State, whose flag
 * tells the handle when signals must stop.
 */
#include "platform/system/process.hpp"

#include "platform/system/output_tail.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; passing it to posix_spawn gives the child this
// process's environment.
extern char** environ;

namespace lumox {
namespace {

// Owns both ends of a pipe. A closed end is set to -1, so an early close followed by the
// destructor does not close a number the system may have reused meanwhile.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // Close-on-exec is set as the pipe is made, so a child spawned by another thread at that
        // moment does not keep a write end open and hold back the end of the stream.
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
        read = fds[0];
        write = fds[1];
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
};

// Where a child's stream goes.
struct Redirect {
    int fd;  // the child's stream number (1 or 2)
    int source;  // an open descriptor, or -1 for /dev/null
};

// Spawns the program with the given streams; standard input is /dev/null.
pid_t spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
            const std::vector<Redirect>& redirects) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // File actions run in the order they are added, so the streams must be set up before
    // everything from 3 up is closed, which includes the pipe ends copied here.
    for (const auto& redirect : redirects) {
        if (redirect.source < 0) {
            posix_spawn_file_actions_addopen(&actions, redirect.fd, "/dev/null", O_WRONLY, 0);
        } else {
            // The copy made by dup2 does not carry close-on-exec, so the stream survives into the
            // new program.
            posix_spawn_file_actions_adddup2(&actions, redirect.source, redirect.fd);
        }
    }
    // The child holds only its three streams, whatever another thread has
    // open (or opened without close-on-exec) at this moment.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> argvStorage;
    argvStorage.reserve(arguments.size() + 1);
    argvStorage.push_back(executable.string());
    argvStorage.insert(argvStorage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only once all strings are in place: a vector that grew afterwards would
    // move them and leave the pointers dangling.
    for (auto& argument : argvStorage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The child starts with default signal dispositions and an empty mask.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and takes the path as given,
    // without a search through PATH.
    const int error = ::posix_spawn(&pid, argvStorage.front().c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) throw std::system_error(error, std::generic_category(), "cannot start " + executable.string());
    return pid;
}

// Reaps the child and folds its end into one number: its own exit code, or 128 plus the signal, so
// a child ended by SIGKILL (9) gives 137. A failed wait gives -1.
int waitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Where the bytes read from one descriptor go.
using Sink = std::function<void(std::string_view bytes)>;

// Reads every given descriptor to its end, concurrently, handing each chunk
// to that descriptor's sink.
void drain(const std::vector<int>& fds, const std::vector<Sink>& sinks) {
    // The streams are polled together because a child stuck writing to a full, unread pipe would
    // never close the other one.
    std::vector<pollfd> polls;
    for (int fd : fds) polls.push_back({fd, POLLIN, 0});
    std::size_t open = polls.size();
    char buffer[16384];
    while (open > 0) {
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (std::size_t i = 0; i < polls.size(); ++i) {
            // Testing for any event, not just POLLIN, lets a hang-up reach read, which then
            // reports the end with 0.
            if (polls[i].fd < 0 || polls[i].revents == 0) continue;
            const ssize_t n = ::read(polls[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i](std::string_view(buffer, static_cast<std::size_t>(n)));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // poll skips negative descriptors; the entry stays in the vector so that indexes
                // keep matching the sinks.
                polls[i].fd = -1;
                --open;
            }
        }
    }
}

// The sink holds a reference, so the string must outlive it.
Sink appendingTo(std::string& out) {
    return [&out](std::string_view bytes) { out.append(bytes); };
}

}  // namespace

bool runProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
    pid_t pid;
    try {
        pid = spawn(executable, arguments, {{1, -1}, {2, -1}});
    } catch (const std::system_error&) {
        // The caller cannot tell a program that failed to start from one that exited with another
        // status than 0.
        return false;
    }
    return waitForExit(pid) == 0;
}

ProcessOutput runProcessOutput(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
    Pipe out, err;
    pid_t pid;
    try {
        pid = spawn(executable, arguments, {{1, out.write}, {2, err.write}});
    } catch (const std::system_error& error) {
        return {false, -1, error.code().message()};
    }
    // While the parent holds a write end the pipe never reaches its end, and drain would wait
    // forever.
    out.closeWrite();
    err.closeWrite();
    std::string standardOutput, standardError;
    drain({out.read, err.read}, {appendingTo(standardOutput), appendingTo(standardError)});
    const int status = waitForExit(pid);
    return {status == 0, status, standardOutput + standardError};
}

struct LaunchedProcess::State {
    std::atomic<bool> running{true};
};

std::shared_ptr<LaunchedProcess> LaunchedProcess::launch(const std::filesystem::path& executable,
                                                         const std::vector<std::string>& arguments,
                                                         std::size_t keptErrorBytes, ExitHandler onExit) {
    auto out = std::make_shared<Pipe>();
    auto err = std::make_shared<Pipe>();
    const pid_t pid = spawn(executable, arguments, {{1, out->write}, {2, err->write}});
    out->closeWrite();
    err->closeWrite();
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<LaunchedProcess> process(new LaunchedProcess(pid));
    process->state_ = std::make_shared<State>();
    // The thread owns the pipes and the state but not the handle, so dropping the handle neither
    // ends the program nor keeps onExit from running.
    std::thread([pid, out, err, keptErrorBytes, state = process->state_, onExit = std::move(onExit)] {
        std::string errorHead;
        OutputTail outputTail(tailLines, tailBytes), errorTail(tailLines, tailBytes);
        const Sink toOutput = [&](std::string_view bytes) { outputTail.append(bytes); };
        const Sink toError = [&](std::string_view bytes) {
            // Takes only what still fits: with a limit of 10 and 8 bytes held, a chunk of 5 adds
            // 2. The min keeps the unsigned subtraction from wrapping.
            errorHead.append(bytes.substr(0, keptErrorBytes - std::min(keptErrorBytes, errorHead.size())));
            errorTail.append(bytes);
        };
        drain({out->read, err->read}, {toOutput, toError});
        const int status = waitForExit(pid);
        // Cleared before the handler runs, so isRunning() is already false inside onExit.
        state->running = false;
        if (onExit) onExit(status, LaunchedOutput{std::move(errorHead), outputTail.lines(), errorTail.lines()});
    }).detach();
    return process;
}

LaunchedProcess::~LaunchedProcess() = default;

bool LaunchedProcess::isRunning() const { return state_->running; }

void LaunchedProcess::terminate() const {
    // Once the flag is cleared no signal is sent, because the system may give a reaped pid to
    // another process.
    if (state_->running) ::kill(pid_, SIGTERM);
}

void LaunchedProcess::forceKill() const {
    if (state_->running) ::kill(pid_, SIGKILL);
}

}  // namespace lumox

#include "support/e2e_host.hpp"

#include "support/standin_net.hpp"

#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace lumox::testing {

namespace fs = std::filesystem;

NodeListener::NodeListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 64);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

NodeListener::~NodeListener() { ::close(fd_); }

bool portAnswers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

namespace {

// A process may end while its command line is read; the read then fails
// (ESRCH), which a std::ifstream turns into an exception. Such a process
// mentions nothing.
std::string commandLineOf(const fs::path& processFolder) {
    const int fd = ::open((processFolder / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string arguments;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        arguments.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return arguments;
}

}  // namespace

std::vector<pid_t> processesMentioning(const std::string& text) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (commandLineOf(entry.path()).find(text) != std::string::npos)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

EndToEnd::EndToEnd()
    : deadPort(freeLoopbackPorts(1).front()),
      panel({"--node", "HK 01=127.0.0.1:" + std::to_string(node->port()), "--node",
             "Dead 02=127.0.0.1:" + std::to_string(deadPort)}) {
    addTool("gsettings", "if [ \"$1\" = list-schemas ]; then printf 'org.gnome.system.proxy\\n'; fi");
    // Stale cores are killed for real, but only those of this test's
    // folder: the product's patterns would match other tests' cores too.
    addTool("pkill", "if [ \"$1\" = -9 ]; then signal=-9; else signal=-15; fi\n"
                     "/usr/bin/pkill $signal -f '" + folder.path().string() + "/.*config.yaml'");
}

void EndToEnd::TearDown() {
    // The product's own account of a failure is its diagnostic log.
    if (HasFailure()) std::cerr << "--- diagnostic log ---\n" << logText() << "--- end of log ---\n";
}

EndToEnd::~EndToEnd() {
    // A core left by a failed test must not answer the next one.
    ::system(("/usr/bin/pkill -9 -f '" + folder.path().string() + "' >/dev/null 2>&1").c_str());
}

void EndToEnd::addTool(const std::string& name, const std::string& body) {
    const fs::path tool = folder / "tools" / name;
    writeText(tool, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + (folder / "tools" / (name + ".calls")).string() + "'\n" + body +
                        "\nexit 0\n");
    fs::permissions(tool, fs::perms::owner_all);
}

std::vector<std::string> EndToEnd::gsettingsCalls() const {
    std::istringstream text(readText(folder / "tools" / "gsettings.calls"));
    std::vector<std::string> calls;
    for (std::string line; std::getline(text, line);)
        if (line.starts_with("set org.gnome.system.proxy mode")) calls.push_back(line);
    return calls;
}

std::unique_ptr<HeadlessProcess> EndToEnd::startHost(const std::vector<std::string>& environment) {
    // A path, not a string sum: GCC 12 warned falsely (-Warray-bounds) on the
    // inlined std::string + literal in the ThreadSanitizer build.
    const std::string resources = (fs::path(LUMOX_BIN_DIR) / ".." / "resources").string();
    return std::make_unique<HeadlessProcess>(
        std::vector<std::string>{"--home", (folder / "home").string(), "--resources", resources, "--tools",
                                 (folder / "tools").string(), "--user", "tester"},
        environment);
}

std::string EndToEnd::subscribeURL() const {
    return panel.url("/api/v1/client/subscribe?token=" + subscriptionToken + "&flag=clash.meta");
}

fs::path EndToEnd::dataFolder() const { return folder / "home" / ".local" / "share" / "lumox"; }

std::string EndToEnd::logText() const { return readText(dataFolder() / "native-webview.log"); }

bool EndToEnd::waitForLog(const std::string& text, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (logText().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

pid_t EndToEnd::lastStartedCore() const {
    const std::string log = logText();
    const std::string key = "native.mihomo.started: ";
    const auto at = log.rfind(key);
    if (at == std::string::npos) return -1;
    return static_cast<pid_t>(std::stol(log.substr(at + key.size())));
}

}  // namespace lumox::testing

#include "support/standin_net.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace lumox::testing {
namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket listening on 127.0.0.1 at a port chosen by the system (held
// from here on, so the choice cannot be lost).
int listenOnAnyLoopbackPort(int backlog, std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port = ntohs(address.sin_port);
    return fd;
}

// A socket listening on 127.0.0.1 at `port`, or -1 when it is taken.
int listenOnLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// The first port of the range the system hands out to outgoing connections
// and to binds at port 0.
std::uint16_t firstEphemeralPort() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned first = 32768;
    range >> first;
    return static_cast<std::uint16_t>(std::clamp(first, 1025u, 65535u));
}

int connectLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

bool readable(int fd, std::chrono::steady_clock::time_point deadline) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{fd, POLLIN, 0};
    return left.count() > 0 && ::poll(&entry, 1, static_cast<int>(left.count())) > 0;
}

}  // namespace

std::vector<std::uint16_t> freeLoopbackPorts(std::size_t count) {
    // Chosen below the ephemeral range: a port from inside it can be taken,
    // between this choice and the peer's bind, by any connection the machine
    // (or a test running beside) opens, or even by a connect to the port
    // itself, which loopback TCP completes as a self-connection.
    const std::uint16_t first = 10000;
    const std::uint16_t end = std::max<std::uint16_t>(firstEphemeralPort(), first + 1000);
    static std::mutex mutex;
    static std::mt19937 random{std::random_device{}()};
    std::lock_guard lock(mutex);
    std::uniform_int_distribution<unsigned> pick(first, end - 1u);
    std::vector<std::uint16_t> ports;
    std::vector<int> held;
    for (int attempt = 0; ports.size() < count && attempt < 10000; ++attempt) {
        const auto port = static_cast<std::uint16_t>(pick(random));
        const int fd = listenOnLoopback(port);
        if (fd < 0) continue;
        held.push_back(fd);
        ports.push_back(port);
    }
    for (int fd : held) ::close(fd);
    if (ports.size() < count) throw std::runtime_error("no free loopback ports");
    return ports;
}

TcpClient::TcpClient(std::uint16_t port) : fd_(connectLoopback(port)) {}

TcpClient::~TcpClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool TcpClient::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

std::string TcpClient::receive(std::size_t count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < count && readable(fd_, deadline)) {
        const ssize_t received = ::recv(fd_, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
        if (received <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(received));
    }
    return bytes;
}

bool TcpClient::closedByPeer(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (readable(fd_, deadline)) {
        const ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
        if (received <= 0) return true;
    }
    return false;
}

EchoServer::EchoServer() {
    listenFd_ = listenOnAnyLoopbackPort(16, port_);
    acceptor_ = std::thread([this] {
        while (true) {
            const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            std::lock_guard lock(mutex_);
            clients_.push_back(client);
            threads_.emplace_back([client] {
                char buffer[4096];
                ssize_t received;
                while ((received = ::recv(client, buffer, sizeof buffer, 0)) > 0)
                    if (::send(client, buffer, static_cast<std::size_t>(received), MSG_NOSIGNAL) != received) break;
                ::shutdown(client, SHUT_WR);
            });
        }
    });
}

EchoServer::~EchoServer() {
    ::shutdown(listenFd_, SHUT_RDWR);
    acceptor_.join();
    ::close(listenFd_);
    std::lock_guard lock(mutex_);
    for (int client : clients_) ::shutdown(client, SHUT_RDWR);
    for (auto& thread : threads_) thread.join();
    for (int client : clients_) ::close(client);
}

UnansweredPort::UnansweredPort() {
    listenFd_ = listenOnAnyLoopbackPort(0, port_);
    // With a backlog of 0 one completed connection fills the accept queue;
    // the kernel then drops new SYNs instead of answering them.
    fillerFd_ = connectLoopback(port_);
    if (fillerFd_ < 0) throw std::runtime_error("cannot fill the accept queue");
}

UnansweredPort::~UnansweredPort() {
    ::close(fillerFd_);
    ::close(listenFd_);
}

AcceptingPort::AcceptingPort() { listenFd_ = listenOnAnyLoopbackPort(128, port_); }

AcceptingPort::AcceptingPort(std::uint16_t port) : listenFd_(listenOnLoopback(port)), port_(port) {
    if (listenFd_ < 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
}

AcceptingPort::~AcceptingPort() { ::close(listenFd_); }

}  // namespace lumox::testing

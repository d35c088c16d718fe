#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumox::testing {

// count distinct loopback ports that were free a moment ago (bound together,
// then released), from below the ephemeral range so that no connection takes
// one by chance. Connecting to one is refused unless someone has taken it
// since.
std::vector<std::uint16_t> freeLoopbackPorts(std::size_t count);

// A TCP connection to 127.0.0.1 for driving a proxy by hand.
class TcpClient {
public:
    explicit TcpClient(std::uint16_t port);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& bytes);
    // Reads exactly count bytes; fewer when the peer closes or limit passes.
    std::string receive(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads until the peer closes; true when it did so within limit.
    bool closedByPeer(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    int fd_ = -1;
};

// Echoes every byte back on each connection, on 127.0.0.1 and a port of its own.
class EchoServer {
public:
    EchoServer();
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::vector<int> clients_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

// A listening port whose accept queue is kept full, so that further
// connection attempts get no answer at all (their SYNs are dropped).
class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int listenFd_ = -1;
    int fillerFd_ = -1;
    std::uint16_t port_ = 0;
};

// A listening port that accepts connections and does nothing else.
class AcceptingPort {
public:
    AcceptingPort();
    // On 127.0.0.1 at this port (throws when it is taken), as another program
    // holding one of the client's fixed ports.
    explicit AcceptingPort(std::uint16_t port);
    ~AcceptingPort();
    AcceptingPort(const AcceptingPort&) = delete;
    AcceptingPort& operator=(const AcceptingPort&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace lumox::testing

#pragma once

// The socket helpers behind the core's listeners and outbound dials (mihomo
// listener/listener.go, Go's net package).

#include "standin_core/stop_signal.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

struct sockaddr;

namespace lumox::standin {

// Owns one socket descriptor; closes it when destroyed.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket();
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// An address in the textual form the controller reports ("127.0.0.1", port).
struct SocketAddress {
    std::string ip;
    std::uint16_t port = 0;
};
SocketAddress localAddressOf(int fd);
SocketAddress peerAddressOf(int fd);

enum class DialOutcome { Connected, Failed, TimedOut, Stopped };

struct DialResult {
    DialOutcome outcome = DialOutcome::Failed;
    Socket socket;
};

// Resolves host and connects to the first address that accepts, within
// timeout overall; gives up early when stop is triggered.
DialResult dialTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                   const StopSignal& stop);

// A listening TCP socket on a numeric host address ("0.0.0.0" for every IPv4
// address) and port. On failure the socket is invalid and error holds the
// reason as Go words it after "listen tcp ADDRESS: " ("bind: address already
// in use").
Socket listenTcp(const std::string& host, std::uint16_t port, std::string& error);

enum class WaitOutcome { Ready, TimedOut, Stopped };

// Waits until fd is readable, the timeout passes, or stop is triggered.
WaitOutcome waitReadable(int fd, std::chrono::milliseconds timeout, const StopSignal& stop);

// Writes every byte (blocking); false when the peer is gone.
bool sendAll(int fd, std::string_view data);

}  // namespace lumox::standin

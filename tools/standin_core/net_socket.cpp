/*
 * Opens, connects and waits on TCP sockets so that a stop signal can cut the waiting short. A dial
 * resolves the host, then tries its addresses one after another against a single deadline, and
 * hands back a blocking descriptor owned by a Socket. Waits for a connect or for incoming data
 * poll the stop descriptor alongside the socket and report a stop ahead of any other result.
 * Socket closes descriptors on early returns, while the lists from getaddrinfo have to be freed by
 * hand.
 */
#include "standin_core/net_socket.hpp"

// Sockets as the core's Go net package opens them (mihomo listener/listener.go
// listens with net.Listen on "host:port"); errors read as Go spells them.

#include "standin_core/go_errno_text.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumox::standin {
namespace {

using Clock = std::chrono::steady_clock;

// A family other than these two leaves the buffer empty, which gives an empty ip and port 0.
SocketAddress addressFrom(const sockaddr_storage& storage) {
    char text[INET6_ADDRSTRLEN] = {};
    SocketAddress address;
    if (storage.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(storage);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        address.port = ntohs(v4.sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(storage);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        address.port = ntohs(v6.sin6_port);
    }
    address.ip = text;
    return address;
}

// Clamps a passed deadline to 0, because poll takes a negative timeout as waiting for ever. Part
// of a millisecond is dropped, so 0.9 ms left becomes 0.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// One non-blocking connect attempt to a resolved address.
DialOutcome connectOne(const addrinfo& candidate, Clock::time_point deadline, const StopSignal& stop,
                       Socket& out) {
    Socket socket(::socket(candidate.ai_family, candidate.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                           candidate.ai_protocol));
    if (!socket.valid()) return DialOutcome::Failed;
    if (::connect(socket.fd(), candidate.ai_addr, candidate.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) return DialOutcome::Failed;
        pollfd entries[2] = {{socket.fd(), POLLOUT, 0}, {stop.fd(), POLLIN, 0}};
        int ready;
        // The remaining time is worked out afresh after each interruption, so signals cannot
        // stretch the deadline.
        do {
            ready = ::poll(entries, 2, remainingMs(deadline));
        } while (ready < 0 && errno == EINTR);
        if (entries[1].revents != 0) return DialOutcome::Stopped;
        if (ready == 0) return DialOutcome::TimedOut;
        // Writability only says that the attempt has ended. SO_ERROR says how: 0 for a connection,
        // otherwise an error such as ECONNREFUSED.
        int error = 0;
        socklen_t length = sizeof error;
        if (ready < 0 || ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return DialOutcome::Failed;
    }
    // Back to blocking mode: the relays poll before they read and write whole
    // buffers, which is simplest with blocking calls.
    ::fcntl(socket.fd(), F_SETFL, ::fcntl(socket.fd(), F_GETFL) & ~O_NONBLOCK);
    int on = 1;
    ::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Only a connected socket reaches out; on the other paths the local Socket closes the
    // descriptor.
    out = std::move(socket);
    return DialOutcome::Connected;
}

}  // namespace

Socket::~Socket() {
    if (fd_ >= 0) ::close(fd_);
}

// Closes the descriptor held so far, which is why assigning an empty Socket works as a close.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

SocketAddress localAddressOf(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return {};
    return addressFrom(storage);
}

SocketAddress peerAddressOf(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return {};
    return addressFrom(storage);
}

DialResult dialTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                   const StopSignal& stop) {
    // Taken before the lookup, so resolving counts too: with a 5 s timeout and a 2 s lookup, the
    // connect attempts share the remaining 3 s.
    const auto deadline = Clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    DialResult result;
    // A failed lookup returns the default result: Failed, with an invalid socket.
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return result;
    bool timedOut = false;
    for (addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
        if (Clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        DialOutcome outcome = connectOne(*candidate, deadline, stop, result.socket);
        if (outcome == DialOutcome::Connected || outcome == DialOutcome::Stopped) {
            result.outcome = outcome;
            ::freeaddrinfo(found);
            return result;
        }
        timedOut = timedOut || outcome == DialOutcome::TimedOut;
    }
    ::freeaddrinfo(found);
    // A timeout outranks a refusal: if one address refused and another ran out of time, the caller
    // sees TimedOut.
    result.outcome = timedOut || Clock::now() >= deadline ? DialOutcome::TimedOut : DialOutcome::Failed;
    return result;
}

Socket listenTcp(const std::string& host, std::uint16_t port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST refuses host names, so no name lookup can block here.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (status != 0) {
        error = ::gai_strerror(status);
        return {};
    }
    Socket socket(::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol));
    // SO_REUSEADDR lets the port be bound again while old connections to it linger in TIME_WAIT.
    int on = 1;
    // The failed call names the reason, as Go's os.SyscallError does
    // ("bind: address already in use").
    const char* failed = nullptr;
    // The chain ends at the first failing call, so errno still belongs to the call named in
    // failed.
    if (!socket.valid()) failed = "socket";
    else if (::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) failed = "setsockopt";
    else if (::bind(socket.fd(), found->ai_addr, found->ai_addrlen) != 0) failed = "bind";
    else if (::listen(socket.fd(), 128) != 0) failed = "listen";
    if (failed != nullptr) {
        // Has to come before the socket is closed and the list freed, as either may change errno.
        error = std::string(failed) + ": " + goErrnoText(errno);
        socket = Socket();
    }
    ::freeaddrinfo(found);
    return socket;
}

// Ready also covers a hang-up or error on fd, which poll reports unasked; the next read then shows
// which it was. When fd and stop are both ready, stop wins.
WaitOutcome waitReadable(int fd, std::chrono::milliseconds timeout, const StopSignal& stop) {
    const auto deadline = Clock::now() + timeout;
    pollfd entries[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(entries, 2, remainingMs(deadline));
    } while (ready < 0 && errno == EINTR);
    if (entries[1].revents != 0) return WaitOutcome::Stopped;
    return ready > 0 ? WaitOutcome::Ready : WaitOutcome::TimedOut;
}

// One send may take only part of the data: if 4096 of 10000 bytes are accepted, the loop goes on
// with the other 5904. Empty data succeeds without a call.
bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE.
        ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace lumox::standin

#include "standin_core/inbound_listener.hpp"

#include "standin_core/core_log.hpp"
#include "standin_core/http_proxy.hpp"
#include "standin_core/socks5.hpp"

#include <cerrno>
#include <string>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace lumox::standin {
namespace {

constexpr unsigned char socks5Version = 0x05;

// mihomo listener/http/server.go, listener/socks/tcp.go and listener/mixed/mixed.go:
// inbound.WithInName.
std::string_view inboundName(InboundKind kind) {
    switch (kind) {
        case InboundKind::Http: return "DEFAULT-HTTP";
        case InboundKind::Socks: return "DEFAULT-SOCKS";
        case InboundKind::Mixed: break;
    }
    return "DEFAULT-MIXED";
}

// The names in mihomo listener/listener.go ReCreateHTTP, ReCreateSocks and
// ReCreateMixed's "Start %s server error: %s".
std::string_view serverName(InboundKind kind) {
    switch (kind) {
        case InboundKind::Http: return "HTTP";
        case InboundKind::Socks: return "SOCKS";
        case InboundKind::Mixed: break;
    }
    return "Mixed(http+socks)";
}

void serve(InboundKind kind, const std::shared_ptr<Connection>& connection, const InboundContext& context) {
    SessionReader reader(connection->clientFd(), context.stop);
    if (kind == InboundKind::Mixed) {
        // The first byte tells a SOCKS5 greeting from an HTTP request line
        // (mihomo listener/mixed/mixed.go handleConn peeks it; SOCKS4, which it
        // also takes, is not offered here).
        if (!reader.fill(1)) return;
        kind = static_cast<unsigned char>(reader.pending()[0]) == socks5Version ? InboundKind::Socks
                                                                                  : InboundKind::Http;
    }
    if (kind == InboundKind::Socks) serveSocks5(connection, reader, context);
    else serveHttpProxy(connection, reader, context);
}

}  // namespace

std::unique_ptr<InboundListener> InboundListener::start(InboundKind kind, const std::string& host,
                                                        std::uint16_t port, ConnectionRegistry& registry,
                                                        const StopSignal& coreStop, std::string& error) {
    Socket socket = listenTcp(host, port, error);
    if (!socket.valid()) return nullptr;
    return std::unique_ptr<InboundListener>(
        new InboundListener(kind, host, port, std::move(socket), registry, coreStop));
}

InboundListener::InboundListener(InboundKind kind, std::string host, std::uint16_t port, Socket socket,
                                 ConnectionRegistry& registry, const StopSignal& coreStop)
    : kind_(kind),
      host_(std::move(host)),
      port_(port),
      socket_(std::move(socket)),
      registry_(registry),
      coreStop_(coreStop),
      thread_([this] { acceptLoop(); }) {}

InboundListener::~InboundListener() {
    closing_.trigger();
    thread_.join();
}

void InboundListener::acceptLoop() {
    while (true) {
        pollfd entries[3] = {{socket_.fd(), POLLIN, 0}, {closing_.fd(), POLLIN, 0}, {coreStop_.fd(), POLLIN, 0}};
        if (::poll(entries, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (entries[1].revents != 0 || entries[2].revents != 0) return;
        Socket client(::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid()) continue;
        int on = 1;
        ::setsockopt(client.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::shared_ptr<Connection> connection = registry_.open(std::move(client));
        // Detached: the registry keeps count, and shutdown waits for it to empty.
        std::thread([kind = kind_, connection, context = InboundContext{registry_, coreStop_,
                                                                         std::string(inboundName(kind_))}] {
            try {
                serve(kind, connection, context);
            } catch (const std::exception&) {
                // A failed allocation or the like ends only this connection.
            }
            context.registry.finish(*connection);
        }).detach();
    }
}

InboundSet::InboundSet(ConnectionRegistry& registry, const StopSignal& coreStop)
    : registry_(registry), coreStop_(coreStop) {}

void InboundSet::apply(const InboundSettings& settings) {
    // Without allow-lan the core listens on the loopback address only (mihomo
    // listener/listener.go genAddr; "*" there is ":port", every address).
    std::string host = "127.0.0.1";
    if (settings.allowLan) host = settings.bindAddress == "*" ? "" : settings.bindAddress;
    applyOne(http_, InboundKind::Http, host, settings.port);
    applyOne(socks_, InboundKind::Socks, host, settings.socksPort);
    applyOne(mixed_, InboundKind::Mixed, host, settings.mixedPort);
}

void InboundSet::applyOne(std::unique_ptr<InboundListener>& slot, InboundKind kind, const std::string& host,
                          std::int64_t port) {
    const std::string listenHost = host.empty() ? "0.0.0.0" : host;
    if (slot && slot->host() == listenHost && slot->port() == port) return;
    slot.reset();
    if (port <= 0) return;
    std::string error = "invalid port";
    if (port <= 65535)
        slot = InboundListener::start(kind, listenHost, static_cast<std::uint16_t>(port), registry_, coreStop_, error);
    if (slot) return;
    // The port stays closed and GET /configs reads 0 for it (mihomo
    // listener/listener.go GetPorts); the core runs on. Go's net.Listen names
    // the address as genAddr wrote it: "listen tcp 127.0.0.1:7890: bind:
    // address already in use".
    const std::string line = "Start " + std::string(serverName(kind)) + " server error: listen tcp " + host + ":" +
                             std::to_string(port) + ": " + error;
    logError(line);
    // ReCreateHTTP logs a failed listener at once and again from its deferred
    // report of the same error; the other kinds only from the deferred one.
    if (kind == InboundKind::Http) logError(line);
}

void InboundSet::closeAll() {
    http_.reset();
    socks_.reset();
    mixed_.reset();
}

std::uint16_t InboundSet::httpPort() const { return http_ ? http_->port() : 0; }
std::uint16_t InboundSet::socksPort() const { return socks_ ? socks_->port() : 0; }
std::uint16_t InboundSet::mixedPort() const { return mixed_ ? mixed_->port() : 0; }

}  // namespace lumox::standin

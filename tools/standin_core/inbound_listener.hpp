#pragma once

// The core's inbound listeners, one per port (mihomo listener/listener.go
// ReCreateHTTP, ReCreateSocks, ReCreateMixedPort).

#include "standin_core/connection_registry.hpp"
#include "standin_core/core_config.hpp"
#include "standin_core/net_socket.hpp"
#include "standin_core/stop_signal.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace lumox::standin {

enum class InboundKind { Http, Socks, Mixed };

// One listening proxy port. Every accepted connection is served on a thread
// of its own, registered in the registry until it ends.
class InboundListener {
public:
    // Nothing when the port cannot be bound; error then holds the reason.
    static std::unique_ptr<InboundListener> start(InboundKind kind, const std::string& host, std::uint16_t port,
                                                  ConnectionRegistry& registry, const StopSignal& coreStop,
                                                  std::string& error);
    ~InboundListener();
    InboundListener(const InboundListener&) = delete;
    InboundListener& operator=(const InboundListener&) = delete;

    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }

private:
    InboundListener(InboundKind kind, std::string host, std::uint16_t port, Socket socket,
                    ConnectionRegistry& registry, const StopSignal& coreStop);
    void acceptLoop();

    InboundKind kind_;
    std::string host_;
    std::uint16_t port_;
    Socket socket_;
    ConnectionRegistry& registry_;
    const StopSignal& coreStop_;
    StopSignal closing_;
    std::thread thread_;
};

// The HTTP, SOCKS and mixed listeners of the running configuration.
class InboundSet {
public:
    InboundSet(ConnectionRegistry& registry, const StopSignal& coreStop);

    // Starts, moves or stops listeners to match settings; a listener whose
    // port and address are unchanged keeps running. Ports that cannot be
    // bound are logged on standard output as the core logs them and stay
    // closed.
    void apply(const InboundSettings& settings);
    void closeAll();

    // The ports actually listening (0 for a closed one).
    std::uint16_t httpPort() const;
    std::uint16_t socksPort() const;
    std::uint16_t mixedPort() const;

private:
    void applyOne(std::unique_ptr<InboundListener>& slot, InboundKind kind, const std::string& host,
                  std::int64_t port);

    ConnectionRegistry& registry_;
    const StopSignal& coreStop_;
    std::unique_ptr<InboundListener> http_;
    std::unique_ptr<InboundListener> socks_;
    std::unique_ptr<InboundListener> mixed_;
};

}  // namespace lumox::standin

#pragma once

#include "standin_core/go_json.hpp"
#include "standin_core/net_socket.hpp"
#include "standin_core/traffic_statistic.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace lumox::standin {

// What GET /connections reports about one forwarded connection: the fields
// of mihomo's constant/metadata.go Metadata that the stand-in knows, kept per
// connection as tunnel/statistic/tracker.go's trackerInfo keeps them.
struct ConnectionMetadata {
    std::string type;         // "HTTP", "HTTPS" or "Socks5"
    std::string inboundName;  // "DEFAULT-HTTP", "DEFAULT-SOCKS" or "DEFAULT-MIXED"
    SocketAddress source;
    SocketAddress inbound;
    std::string host;  // the requested domain; empty when an address was requested
    SocketAddress destination;
};

class ConnectionRegistry;

// One accepted inbound connection and, once dialled, its outbound side. The
// sockets live as long as the object; closing shuts them down so that the
// thread serving them wakes up and finishes.
class Connection {
public:
    Connection(Socket client, ConnectionRegistry& registry);

    int clientFd() const { return client_.fd(); }
    int remoteFd() const;
    void attachRemote(Socket remote);
    void close();

    void countUpload(std::uint64_t bytes);
    void countDownload(std::uint64_t bytes);

private:
    friend class ConnectionRegistry;
    mutable std::mutex mutex_;
    Socket client_;
    Socket remote_;
    ConnectionRegistry& registry_;
    std::string id_;
    std::chrono::system_clock::time_point start_;
    ConnectionMetadata metadata_;
    bool tracked_ = false;
    std::atomic<std::uint64_t> upload_{0};
    std::atomic<std::uint64_t> download_{0};
};

// Every connection being served. Connections count as tracked (listed and
// closable through the controller) once their destination is connected.
class ConnectionRegistry {
public:
    std::shared_ptr<Connection> open(Socket client);
    void track(Connection& connection, ConnectionMetadata metadata);
    // The serving thread's last call for a connection.
    void finish(const Connection& connection);

    void closeTracked();
    void closeTracked(std::string_view id);
    // Closes every connection, tracked or not, and waits up to limit for their
    // threads to finish; false when some are still running.
    bool closeAllAndWait(std::chrono::milliseconds limit);

    // {"downloadTotal":…,"uploadTotal":…,"connections":[…] or null,"memory":…}
    GoValue snapshot() const;
    // Every byte the connections relay, counted per second.
    TrafficStatistic& traffic() { return traffic_; }

private:
    friend class Connection;
    void closeTrackedWhere(const std::function<bool(const std::string& id)>& matches);

    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::map<const Connection*, std::shared_ptr<Connection>> open_;
    mutable TrafficStatistic traffic_;
};

}  // namespace lumox::standin

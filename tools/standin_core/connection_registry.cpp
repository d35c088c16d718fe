#include "standin_core/connection_registry.hpp"

// The connections and their byte counts as mihomo's tunnel/statistic keeps
// them: manager.go's Snapshot (downloadTotal, uploadTotal, connections) and
// tracker.go's per-connection upload and download.

#include "standin_core/time_text.hpp"
#include "standin_core/uuid.hpp"

#include <fstream>
#include <sys/socket.h>
#include <unistd.h>

namespace lumox::standin {
namespace {

// Resident memory of this process in bytes, as the core reports its own.
std::uint64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

Connection::Connection(Socket client, ConnectionRegistry& registry)
    : client_(std::move(client)), registry_(registry) {}

int Connection::remoteFd() const {
    std::lock_guard lock(mutex_);
    return remote_.fd();
}

void Connection::attachRemote(Socket remote) {
    std::lock_guard lock(mutex_);
    remote_ = std::move(remote);
}

void Connection::close() {
    std::lock_guard lock(mutex_);
    ::shutdown(client_.fd(), SHUT_RDWR);
    if (remote_.valid()) ::shutdown(remote_.fd(), SHUT_RDWR);
}

void Connection::countUpload(std::uint64_t bytes) {
    upload_ += bytes;
    registry_.traffic_.pushUploaded(bytes);
}

void Connection::countDownload(std::uint64_t bytes) {
    download_ += bytes;
    registry_.traffic_.pushDownloaded(bytes);
}

std::shared_ptr<Connection> ConnectionRegistry::open(Socket client) {
    auto connection = std::make_shared<Connection>(std::move(client), *this);
    std::lock_guard lock(mutex_);
    open_.emplace(connection.get(), connection);
    return connection;
}

void ConnectionRegistry::track(Connection& connection, ConnectionMetadata metadata) {
    std::lock_guard lock(mutex_);
    std::lock_guard connectionLock(connection.mutex_);
    connection.id_ = randomUuid();
    connection.start_ = std::chrono::system_clock::now();
    connection.metadata_ = std::move(metadata);
    connection.tracked_ = true;
}

void ConnectionRegistry::finish(const Connection& connection) {
    std::lock_guard lock(mutex_);
    open_.erase(&connection);
    finished_.notify_all();
}

void ConnectionRegistry::closeTracked() {
    closeTrackedWhere([](const std::string&) { return true; });
}

void ConnectionRegistry::closeTracked(std::string_view id) {
    closeTrackedWhere([&](const std::string& candidate) { return candidate == id; });
}

void ConnectionRegistry::closeTrackedWhere(const std::function<bool(const std::string& id)>& matches) {
    std::lock_guard lock(mutex_);
    for (auto& [key, connection] : open_) {
        bool close;
        {
            // A closed connection leaves the list at once, as in the core,
            // even before its thread has wound down.
            std::lock_guard connectionLock(connection->mutex_);
            close = connection->tracked_ && matches(connection->id_);
            if (close) connection->tracked_ = false;
        }
        if (close) connection->close();
    }
}

bool ConnectionRegistry::closeAllAndWait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    for (auto& [key, connection] : open_) connection->close();
    return finished_.wait_for(lock, limit, [&] { return open_.empty(); });
}

GoValue ConnectionRegistry::snapshot() const {
    std::lock_guard lock(mutex_);
    GoValue list = GoValue::array();
    for (const auto& [key, connection] : open_) {
        std::lock_guard connectionLock(connection->mutex_);
        if (!connection->tracked_) continue;
        const ConnectionMetadata& meta = connection->metadata_;
        GoValue metadata = GoValue::object();
        metadata["network"] = "tcp";
        metadata["type"] = meta.type;
        metadata["sourceIP"] = meta.source.ip;
        metadata["destinationIP"] = meta.destination.ip;
        metadata["sourceGeoIP"] = nullptr;
        metadata["destinationGeoIP"] = nullptr;
        metadata["sourceIPASN"] = "";
        metadata["destinationIPASN"] = "";
        metadata["sourcePort"] = std::to_string(meta.source.port);
        metadata["destinationPort"] = std::to_string(meta.destination.port);
        metadata["inboundIP"] = meta.inbound.ip;
        metadata["inboundPort"] = std::to_string(meta.inbound.port);
        metadata["inboundName"] = meta.inboundName;
        metadata["inboundUser"] = "";
        metadata["host"] = meta.host;
        metadata["dnsMode"] = "normal";
        metadata["uid"] = 0;
        metadata["process"] = "";
        metadata["processPath"] = "";
        metadata["specialProxy"] = "";
        metadata["specialRules"] = "";
        metadata["remoteDestination"] = meta.destination.ip + ":" + std::to_string(meta.destination.port);
        metadata["dscp"] = 0;
        metadata["sniffHost"] = "";
        GoValue item = GoValue::object();
        item["id"] = connection->id_;
        item["metadata"] = std::move(metadata);
        item["upload"] = connection->upload_.load();
        item["download"] = connection->download_.load();
        item["start"] = goTimeText(connection->start_);
        // Traffic always leaves directly, whatever the rules say.
        item["chains"] = GoValue::array({"DIRECT"});
        item["rule"] = "";
        item["rulePayload"] = "";
        list.push_back(std::move(item));
    }
    GoValue body = GoValue::object();
    const TrafficStatistic::Rates totals = traffic_.totals();
    body["downloadTotal"] = totals.down;
    body["uploadTotal"] = totals.up;
    body["connections"] = list.empty() ? GoValue(nullptr) : std::move(list);
    body["memory"] = residentBytes();
    return body;
}

}  // namespace lumox::standin

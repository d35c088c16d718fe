#include "standin_core/direct_outbound.hpp"

#include <arpa/inet.h>
#include <charconv>

namespace lumox::standin {
namespace {

bool isAddressLiteral(const std::string& host) {
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

bool connectDirect(Connection& connection, const std::string& host, std::uint16_t port, const std::string& type,
                   const InboundContext& context) {
    DialResult dialed = dialTcp(host, port, destinationDialLimit, context.stop);
    if (dialed.outcome != DialOutcome::Connected) return false;
    ConnectionMetadata metadata;
    metadata.type = type;
    metadata.inboundName = context.inboundName;
    metadata.source = peerAddressOf(connection.clientFd());
    metadata.inbound = localAddressOf(connection.clientFd());
    metadata.host = isAddressLiteral(host) ? "" : host;
    metadata.destination = peerAddressOf(dialed.socket.fd());
    connection.attachRemote(std::move(dialed.socket));
    context.registry.track(connection, std::move(metadata));
    return true;
}

bool splitHostPort(const std::string& authority, std::string& host, std::uint16_t& port) {
    std::size_t colon;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos || close + 1 >= authority.size() || authority[close + 1] != ':') return false;
        host = authority.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = authority.rfind(':');
        if (colon == std::string::npos) return false;
        host = authority.substr(0, colon);
    }
    const char* first = authority.data() + colon + 1;
    const char* last = authority.data() + authority.size();
    unsigned value = 0;
    auto [end, status] = std::from_chars(first, last, value);
    if (status != std::errc() || end != last || first == last || value == 0 || value > 65535 || host.empty())
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace lumox::standin

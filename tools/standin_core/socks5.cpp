#include "standin_core/socks5.hpp"

#include "standin_core/direct_outbound.hpp"
#include "standin_core/net_socket.hpp"
#include "standin_core/relay.hpp"

#include <arpa/inet.h>

namespace lumox::standin {
namespace {

constexpr unsigned char version5 = 0x05;
constexpr unsigned char commandConnect = 0x01;
constexpr unsigned char addressIpv4 = 0x01;
constexpr unsigned char addressDomain = 0x03;
constexpr unsigned char addressIpv6 = 0x04;

unsigned char byteAt(const std::string& text, std::size_t index) { return static_cast<unsigned char>(text[index]); }

// VER REP RSV, then the address the client reached us on (BND.ADDR, BND.PORT).
std::string successReply(int clientFd) {
    const SocketAddress local = localAddressOf(clientFd);
    std::string reply = {static_cast<char>(version5), 0x00, 0x00};
    unsigned char address[16] = {};
    if (::inet_pton(AF_INET, local.ip.c_str(), address) == 1) {
        reply += static_cast<char>(addressIpv4);
        reply.append(reinterpret_cast<const char*>(address), 4);
    } else {
        ::inet_pton(AF_INET6, local.ip.c_str(), address);
        reply += static_cast<char>(addressIpv6);
        reply.append(reinterpret_cast<const char*>(address), 16);
    }
    reply += static_cast<char>(local.port >> 8);
    reply += static_cast<char>(local.port & 0xFF);
    return reply;
}

// Reads ATYP DST.ADDR DST.PORT of a request.
bool readDestination(SessionReader& reader, std::string& host, std::uint16_t& port) {
    std::string type, address, portBytes;
    if (!reader.read(1, type)) return false;
    char text[INET6_ADDRSTRLEN] = {};
    switch (byteAt(type, 0)) {
        case addressIpv4:
            if (!reader.read(4, address)) return false;
            ::inet_ntop(AF_INET, address.data(), text, sizeof text);
            host = text;
            break;
        case addressIpv6:
            if (!reader.read(16, address)) return false;
            ::inet_ntop(AF_INET6, address.data(), text, sizeof text);
            host = text;
            break;
        case addressDomain: {
            std::string length;
            if (!reader.read(1, length) || !reader.read(byteAt(length, 0), host)) return false;
            break;
        }
        default:
            return false;
    }
    if (!reader.read(2, portBytes)) return false;
    port = static_cast<std::uint16_t>((byteAt(portBytes, 0) << 8) | byteAt(portBytes, 1));
    return true;
}

}  // namespace

void serveSocks5(const std::shared_ptr<Connection>& connection, SessionReader& reader, const InboundContext& context) {
    const int client = connection->clientFd();
    std::string greeting, methods;
    if (!reader.read(2, greeting) || byteAt(greeting, 0) != version5 || !reader.read(byteAt(greeting, 1), methods))
        return;
    // Without authentication configured the core always picks "no authentication".
    if (!sendAll(client, std::string{static_cast<char>(version5), 0x00})) return;

    std::string request;
    if (!reader.read(3, request) || byteAt(request, 0) != version5) return;
    std::string host;
    std::uint16_t port = 0;
    if (!readDestination(reader, host, port)) return;
    // Only CONNECT is served; for other commands the connection is closed.
    if (byteAt(request, 1) != commandConnect) return;
    // As with HTTP CONNECT, success is reported before the destination is dialled.
    if (!sendAll(client, successReply(client))) return;
    if (!connectDirect(*connection, host, port, "Socks5", context)) return;
    const std::string early = reader.takePending();
    if (!early.empty()) {
        if (!sendAll(connection->remoteFd(), early)) return;
        connection->countUpload(early.size());
    }
    relay(*connection, context.stop);
}

}  // namespace lumox::standin

#include "standin_core/http_proxy.hpp"

// The HTTP inbound as mihomo's listener/http/server.go and proxy.go serve it:
// CONNECT is tunnelled, an absolute-URL request is forwarded with its
// hop-by-hop headers removed.

#include "standin_core/direct_outbound.hpp"
#include "standin_core/net_socket.hpp"
#include "standin_core/relay.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>
#include <vector>

namespace lumox::standin {
namespace {

constexpr std::size_t headLimit = 64 * 1024;

// Headers that concern only the hop between the client and this proxy.
constexpr std::array<std::string_view, 4> hopHeaders = {"connection", "proxy-connection", "keep-alive",
                                                        "proxy-authorization"};

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void answer(int fd, std::string_view status) {
    sendAll(fd, "HTTP/1.1 " + std::string(status) + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
}

struct RequestHead {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::string> headerLines;
};

bool parseHead(const std::string& head, RequestHead& request) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = head.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(head.substr(start, end - start));
    if (lines.empty()) return false;
    std::istringstream requestLine(lines[0]);
    std::string extra;
    if (!(requestLine >> request.method >> request.target >> request.version) || (requestLine >> extra)) return false;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty()) request.headerLines.push_back(lines[i]);
    return true;
}

void serveConnect(const std::shared_ptr<Connection>& connection, SessionReader& reader, const RequestHead& request,
                  const InboundContext& context) {
    std::string host;
    std::uint16_t port = 0;
    if (!splitHostPort(request.target, host, port)) {
        answer(connection->clientFd(), "400 Bad Request");
        return;
    }
    // The core confirms the tunnel before it dials; a destination that cannot
    // be reached shows as the tunnel closing.
    if (!sendAll(connection->clientFd(), "HTTP/1.1 200 Connection established\r\n\r\n")) return;
    if (!connectDirect(*connection, host, port, "HTTPS", context)) return;
    const std::string early = reader.takePending();
    if (!early.empty()) {
        if (!sendAll(connection->remoteFd(), early)) return;
        connection->countUpload(early.size());
    }
    relay(*connection, context.stop);
}

void serveForward(const std::shared_ptr<Connection>& connection, SessionReader& reader, const RequestHead& request,
                  const InboundContext& context) {
    constexpr std::string_view scheme = "http://";
    if (lowered(request.target.substr(0, scheme.size())) != scheme) {
        answer(connection->clientFd(), "400 Bad Request");
        return;
    }
    const std::string rest = request.target.substr(scheme.size());
    const std::size_t pathStart = rest.find_first_of("/?");
    const std::string authority = rest.substr(0, pathStart);
    std::string path = pathStart == std::string::npos ? "/" : rest.substr(pathStart);
    // One character put in front, not a string: GCC 12 warns falsely on the
    // string form in Release builds (-Wrestrict, GCC bug 105329).
    if (path[0] == '?') path.insert(path.begin(), '/');
    std::string host;
    std::uint16_t port = 80;
    if (authority.find(':') == std::string::npos || (authority[0] == '[' && authority.back() == ']')) {
        host = authority[0] == '[' ? authority.substr(1, authority.size() - 2) : authority;
    } else if (!splitHostPort(authority, host, port)) {
        answer(connection->clientFd(), "400 Bad Request");
        return;
    }
    if (host.empty()) {
        answer(connection->clientFd(), "400 Bad Request");
        return;
    }

    std::string forwarded = request.method + " " + path + " " + request.version + "\r\n";
    bool hasHost = false;
    for (const auto& line : request.headerLines) {
        const std::string name = lowered(line.substr(0, line.find(':')));
        if (std::find(hopHeaders.begin(), hopHeaders.end(), name) != hopHeaders.end()) continue;
        hasHost = hasHost || name == "host";
        forwarded += line + "\r\n";
    }
    if (!hasHost) forwarded += "Host: " + authority + "\r\n";
    // One request per connection keeps every request going to its own host.
    forwarded += "Connection: close\r\n\r\n";
    forwarded += reader.takePending();

    if (!connectDirect(*connection, host, port, "HTTP", context)) {
        answer(connection->clientFd(), "502 Bad Gateway");
        return;
    }
    if (!sendAll(connection->remoteFd(), forwarded)) return;
    connection->countUpload(forwarded.size());
    relay(*connection, context.stop);
}

}  // namespace

void serveHttpProxy(const std::shared_ptr<Connection>& connection, SessionReader& reader,
                    const InboundContext& context) {
    std::string head;
    if (!reader.readThrough("\r\n\r\n", headLimit, head)) return;
    RequestHead request;
    if (!parseHead(head, request)) {
        answer(connection->clientFd(), "400 Bad Request");
        return;
    }
    if (request.method == "CONNECT") serveConnect(connection, reader, request, context);
    else serveForward(connection, reader, request, context);
}

}  // namespace lumox::standin

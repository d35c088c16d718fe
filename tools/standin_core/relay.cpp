#include "standin_core/relay.hpp"

#include "standin_core/net_socket.hpp"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace lumox::standin {

void relay(Connection& connection, const StopSignal& stop) {
    const int client = connection.clientFd();
    const int remote = connection.remoteFd();
    bool clientReading = true;
    bool remoteReading = true;
    char buffer[16 * 1024];
    while (clientReading || remoteReading) {
        pollfd entries[3] = {{clientReading ? client : -1, POLLIN, 0},
                             {remoteReading ? remote : -1, POLLIN, 0},
                             {stop.fd(), POLLIN, 0}};
        if (::poll(entries, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (entries[2].revents != 0) return;
        for (int side = 0; side < 2; ++side) {
            if (entries[side].revents == 0) continue;
            const int from = side == 0 ? client : remote;
            const int to = side == 0 ? remote : client;
            const ssize_t received = ::recv(from, buffer, sizeof buffer, 0);
            if (received < 0 && errno == EINTR) continue;
            if (received < 0) return;
            if (received == 0) {
                (side == 0 ? clientReading : remoteReading) = false;
                ::shutdown(to, SHUT_WR);
                continue;
            }
            const auto count = static_cast<std::size_t>(received);
            if (!sendAll(to, std::string_view(buffer, count))) return;
            if (side == 0) connection.countUpload(count);
            else connection.countDownload(count);
        }
    }
}

}  // namespace lumox::standin

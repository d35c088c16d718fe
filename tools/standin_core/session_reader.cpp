#include "standin_core/session_reader.hpp"

#include "standin_core/net_socket.hpp"

#include <cerrno>
#include <sys/socket.h>
#include <utility>

namespace lumox::standin {
namespace {

// Reads whatever is available once the descriptor is readable.
bool receiveSome(int fd, const StopSignal& stop, std::string& into) {
    if (waitReadable(fd, inboundIdleLimit, stop) != WaitOutcome::Ready) return false;
    char buffer[4096];
    ssize_t received;
    do {
        received = ::recv(fd, buffer, sizeof buffer, 0);
    } while (received < 0 && errno == EINTR);
    if (received <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(received));
    return true;
}

}  // namespace

SessionReader::SessionReader(int fd, const StopSignal& stop, std::string pending)
    : fd_(fd), stop_(stop), pending_(std::move(pending)) {}

bool SessionReader::fill(std::size_t count) {
    while (pending_.size() < count)
        if (!receiveSome(fd_, stop_, pending_)) return false;
    return true;
}

bool SessionReader::read(std::size_t count, std::string& out) {
    if (!fill(count)) return false;
    out = pending_.substr(0, count);
    pending_.erase(0, count);
    return true;
}

bool SessionReader::readThrough(std::string_view delimiter, std::size_t limit, std::string& out) {
    std::size_t searched = 0;
    while (true) {
        const std::size_t from = searched >= delimiter.size() ? searched - delimiter.size() + 1 : 0;
        const std::size_t found = pending_.find(delimiter, from);
        if (found != std::string::npos && found + delimiter.size() <= limit) {
            out = pending_.substr(0, found + delimiter.size());
            pending_.erase(0, found + delimiter.size());
            return true;
        }
        if (pending_.size() >= limit) return false;
        searched = pending_.size();
        if (!receiveSome(fd_, stop_, pending_)) return false;
    }
}

std::string SessionReader::takePending() { return std::exchange(pending_, {}); }

}  // namespace lumox::standin

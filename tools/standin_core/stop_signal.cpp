#include "standin_core/stop_signal.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace lumox::standin {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
}

StopSignal::~StopSignal() { ::close(fd_); }

void StopSignal::trigger() {
    const std::uint64_t one = 1;
    // The counter is never read back, so the descriptor stays readable.
    [[maybe_unused]] ssize_t written = ::write(fd_, &one, sizeof one);
}

}  // namespace lumox::standin

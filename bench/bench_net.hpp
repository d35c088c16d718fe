#pragma once

#include <cstddef>
#include <vector>

// A TCP listener on 127.0.0.1 at a port the kernel picked. The kernel
// completes connections from its backlog and nothing reads them, which is
// all a proxy node's server has to do for the core's delay probe (a TCP
// connect).
class LoopbackListener {
public:
    // Throws std::system_error when the socket cannot be set up.
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// `count` distinct ports on 127.0.0.1 that nothing listened on a moment ago.
std::vector<int> freeLoopbackPorts(std::size_t count);

// Whether something accepts TCP connections on 127.0.0.1 at `port`.
bool loopbackPortAnswers(int port);

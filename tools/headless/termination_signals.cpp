#include "termination_signals.hpp"

#include <csignal>
#include <pthread.h>
#include <thread>

namespace lumox {

void watchTerminationSignals(std::function<void()> onSignal) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, onSignal = std::move(onSignal)] {
        int received = 0;
        while (sigwait(&signals, &received) != 0) {
        }
        onSignal();
    }).detach();
}

}  // namespace lumox

#pragma once

namespace lumox::standin {

// A one-way "stop" flag that blocking waits can poll alongside their sockets:
// an eventfd that becomes readable when triggered and stays readable, so every
// thread that includes it in poll() wakes up, however many there are.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void trigger();
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace lumox::standin

#pragma once

#include "platform/http/http_session.hpp"

#include <chrono>
#include <string>

namespace lumox {

// How the core is asked to measure a delay: the probe address it fetches
// through the node, the limit it is given for that, and how long the client
// waits for its answer (longer, so that the core's own time-out answers).
struct DelayProbe {
    std::string url;
    std::chrono::milliseconds coreTimeout{6000};
    std::chrono::milliseconds requestTimeout{8000};
};

// The core's answer to a delay test (mihomo hub/route/proxies.go
// getProxyDelay): 200 {"delay":N} when the probe answered, 504
// {"message":"Timeout"} when the test ran past its limit, 503 {"message":…}
// when it failed sooner, 404 for a name the core does not know.
struct DelayReading {
    bool answered = false;          // an HTTP answer came
    bool transferTimedOut = false;  // none came within the request timeout
    long status = 0;                // 0 without an answer
    long long delay = 0;            // the body's integer "delay", else 0
    std::string message;            // the body's "message", or the transfer error

    // A 2xx answer with a positive delay: the node carries traffic.
    bool works() const { return answered && status >= 200 && status <= 299 && delay > 0; }
    // The test ran out of time, at the core or on the way to it.
    bool timedOut() const { return transferTimedOut || status == 504; }
};

DelayReading readDelayReply(const HttpResult& result);

}  // namespace lumox

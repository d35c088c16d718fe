#pragma once

#include "runtime/controller/controller_connection.hpp"
#include "runtime/controller/delay_reading.hpp"

#include <functional>
#include <string>

namespace lumox {

// The core's proxies and groups (mihomo hub/route/proxies.go): the map of
// every proxy and group, a group's choice, and the delay test. A name goes
// into the path as one percent-encoded segment.
class ProxiesClient {
public:
    explicit ProxiesClient(const ControllerConnection& connection);

    // GET /proxies: {"proxies": {name: entry}}.
    void list(std::function<void(ControllerResult)> completion) const;
    // The same map as the core wrote it, for readers of large maps.
    void listBody(std::function<void(ControllerBody)> completion) const;
    // PUT /proxies/{group} with {"name": name}: the core answers 204, or an
    // error with its message.
    void select(const std::string& group, const std::string& name, std::function<void(ControllerResult)> completion) const;
    // The core's delay test of one proxy or group (for a group, through its
    // current member): GET /proxies/{name}/delay with the probe's time-out
    // and address; the request waits the probe's request time-out.
    void measureDelay(const std::string& name, const DelayProbe& probe, std::function<void(DelayReading)> completion) const;

private:
    const ControllerConnection& connection_;
};

}  // namespace lumox

/*
 * Asks the core for its version and uses the same address to find out who is listening on the
 * controller port. Each probe goes through classifyVersionReply; isControllerReady reduces the
 * verdict to a bool, and waitForController repeats the probe through pollUntil. Polling callbacks
 * hold `this`, so the client and the connection it refers to must outlive a wait.
 */
#include "runtime/controller/version_client.hpp"

#include "platform/tasks/global_queue.hpp"
#include "platform/text/json_bounds.hpp"

namespace lumox {

ControllerProbe classifyVersionReply(const ControllerBody& reply) {
    const auto* response = std::get_if<HttpResponse>(&reply);
    // Any BridgeError counts as silence, whatever its cause, and silence is the one verdict that
    // pollUntil tries again.
    if (!response) return ControllerProbe::silent;
    if (response->status != 200) return ControllerProbe::foreign;
    const Json body = parseJsonWithinDepth(response->body);
    if (!body.is_object()) return ControllerProbe::foreign;
    const auto meta = body.find("meta");
    const auto version = body.find("version");
    // The end() checks come first because neither iterator may be dereferenced without them.
    // `meta` has to be the JSON value true: {"meta":1,"version":"x"} reads as foreign.
    const bool mihomo = meta != body.end() && *meta == true && version != body.end() && version->is_string();
    return mihomo ? ControllerProbe::ours : ControllerProbe::foreign;
}

VersionClient::VersionClient(const ControllerConnection& connection) : connection_(connection) {}

void VersionClient::version(std::function<void(ControllerResult)> completion) const {
    connection_.httpJSON("GET", "/version", std::nullopt, std::move(completion));
}

void VersionClient::probeController(std::function<void(ControllerProbe)> completion) const {
    connection_.httpBody("GET", "/version", probeTimeout, [completion = std::move(completion)](ControllerBody reply) {
        completion(classifyVersionReply(reply));
    });
}

void VersionClient::isControllerReady(std::function<void(bool)> completion) const {
    probeController([completion = std::move(completion)](ControllerProbe probe) { completion(probe == ControllerProbe::ours); });
}

void VersionClient::waitForController(int maxMs, std::function<void(bool)> completion) const {
    pollUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs), std::move(completion));
}

void VersionClient::pollUntil(std::chrono::steady_clock::time_point deadline, std::function<void(bool)> completion) const {
    probeController([this, deadline, completion = std::move(completion)](ControllerProbe probe) mutable {
        // The deadline is looked at only after a silent probe, so even maxMs 0 probes once. With
        // maxMs 1000 and connections refused at once, probes run at about 0, 400, 800 and 1200 ms,
        // and the last one reports false.
        if (probe != ControllerProbe::silent) {
            completion(probe == ControllerProbe::ours);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            completion(false);
        } else {
            asyncAfter(probePause, globalQueue(),
                       [this, deadline, completion = std::move(completion)]() mutable { pollUntil(deadline, std::move(completion)); });
        }
    });
}

}  // namespace lumox

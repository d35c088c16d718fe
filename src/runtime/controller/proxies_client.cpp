/*
 * Turns operations on proxies and groups into controller requests. Listing and selecting rely on
 * the connection's httpJSON or httpBody, while the delay test builds and sends its own request.
 */
#include "runtime/controller/proxies_client.hpp"

#include "platform/http/address_parts.hpp"
#include "platform/http/percent_encoding.hpp"
#include "platform/vocabulary/bridge_error.hpp"

namespace lumox {
namespace {

// Unencoded, a name such as "A/B" would read as two path segments.
std::string proxyPath(const std::string& name) { return "/proxies/" + percentEncodePathComponent(name); }

}  // namespace

ProxiesClient::ProxiesClient(const ControllerConnection& connection) : connection_(connection) {}

void ProxiesClient::list(std::function<void(ControllerResult)> completion) const {
    connection_.httpJSON("GET", "/proxies", std::nullopt, std::move(completion));
}

void ProxiesClient::listBody(std::function<void(ControllerBody)> completion) const {
    connection_.httpBody("GET", "/proxies", ControllerConnection::requestTimeout, std::move(completion));
}

void ProxiesClient::select(const std::string& group, const std::string& name,
                           std::function<void(ControllerResult)> completion) const {
    connection_.httpJSON("PUT", proxyPath(group), Json{{"name", name}}, std::move(completion));
}

void ProxiesClient::measureDelay(const std::string& name, const DelayProbe& probe,
                                 std::function<void(DelayReading)> completion) const {
    // Sent directly because httpJSON has a fixed timeout and does not pass on whether a transfer
    // timed out. By default the core gets timeout=6000 and the request waits 8000 ms, leaving two
    // seconds for the core's own 504 to arrive.
    HttpRequest request = connection_.authorizedRequest(
        "GET",
        proxyPath(name) + "/delay?timeout=" + std::to_string(probe.coreTimeout.count()) +
            "&url=" + percentEncodeQueryValue(probe.url),
        probe.requestTimeout);
    // authorizedRequest does not check the address, so it is done here. The refused reading has
    // status 0 and no answer, so works() and timedOut() are both false.
    if (!isValidHttpURL(request.url)) {
        DelayReading refused;
        refused.message = BridgeError::badURL().description;
        completion(std::move(refused));
        return;
    }
    connection_.send(std::move(request),
                     [completion = std::move(completion)](HttpResult result) { completion(readDelayReply(result)); });
}

}  // namespace lumox

#pragma once

#include "config/settings_store.hpp"
#include "platform/http/http_session.hpp"
#include "platform/text/json_writer.hpp"
#include "platform/vocabulary/completion.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "platform/vocabulary/ports.hpp"
#include "runtime/controller/controller_client.hpp"

#include "lumox/build_settings.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lumox {

// A page's request as the relay takes it: the address and method as the
// page wrote them, its header fields in order with their values as text,
// and its body when it gave one.
struct RelayRequest {
    std::string url;
    std::string method = "GET";
    HttpHeaders headers;
    std::optional<std::string> body;
};

// Sends the page's HTTP requests (to the service
// and to the core's controller) with the native HTTP session, outside the
// web view's cross-origin rules, and answers with a plain response record
// { status, statusText, headers, body }. On the way it answers the
// service's reporting endpoint locally, redirects the front-end's selector
// group to "Lumox", saves a routing mode sent to the controller, rewrites
// login answers, and answers a failed configuration-document request with
// an empty 503. Only http and https requests are sent; requests to the
// controller carry its secret.
//
// The relay keeps no state between requests; it must outlive the requests
// it has started.
class HttpRelay {
public:
    static constexpr auto requestTimeout = std::chrono::seconds(60);
    // The largest answer handed to the page, after decompression.
    static constexpr std::size_t maxResponseBytes = 64u << 20;

    HttpRelay(SettingsStore& settings, ControllerClient& controller, DiagnosticLog& log, RuntimePorts ports,
              std::string serviceApiHost = std::string(build_settings::serviceApiHost),
              HttpSession& session = HttpSession::shared());

    using RelayCompletion = std::function<void(Outcome<Json> record)>;

    // Returns at once; completes later, exactly once, from the session's
    // thread (or at once for an invalid request or a local answer), with the
    // response record or 3 "invalid request" or the transfer's failure.
    void relay(RelayRequest request, RelayCompletion completion);

private:
    void finish(const std::string& urlText, const std::string& targetPath, bool modeUpdate, HttpResult result,
                const RelayCompletion& completion);
    bool saveMode(const std::string& body);

    SettingsStore& settings_;
    ControllerClient& controller_;
    DiagnosticLog& log_;
    RuntimePorts ports_;
    std::string serviceApiHost_;
    HttpSession& session_;
};

// The address of a controller request for the selector group "SELECT"
// ("/proxies/SELECT" on 127.0.0.1 or localhost at the controller's `port`)
// with the group "Lumox" instead; nothing for any other address.
std::optional<std::string> rewriteLocalControllerURL(const std::string& address, int port);

// Whether an address names the remote configuration document (an object
// storage address): it contains "oss" or "aliyuncs" in any case.
bool isOSSConfigRequest(std::string_view address);

}  // namespace lumox

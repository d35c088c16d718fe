#include "web/http_relay.hpp"

#include "config/mode_spelling.hpp"
#include "platform/http/address_parts.hpp"
#include "platform/http/http_status_text.hpp"
#include "platform/text/json_bounds.hpp"
#include "platform/text/unicode_text.hpp"
#include "platform/text/utf8.hpp"
#include "platform/vocabulary/redaction.hpp"
#include "web/login_compat.hpp"
#include "web/relay_answer.hpp"

#include <memory>
#include <stdexcept>
#include <vector>

namespace lumox {
namespace {

constexpr std::string_view reportPath = "/v1/guest/report/fake";
constexpr std::string_view loginPath = "/api/v1/passport/auth/login";
constexpr std::string_view configsPath = "/configs";
constexpr std::string_view mainGroupPath = "/proxies/Lumox";
constexpr std::string_view mockBody = R"({"data":true})";

bool isControllerAddress(const AddressParts& parts, int port) {
    return (equalsIgnoringASCIICase(parts.host, "127.0.0.1") || equalsIgnoringASCIICase(parts.host, "localhost")) && parts.port == port;
}

// A method or header name must be an HTTP token: anything else (spaces, line
// breaks) would let the page write its own request line or header fields.
bool isToken(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
    }
    return true;
}

bool isHeaderValue(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

std::string asciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    return text;
}

}  // namespace

bool isOSSConfigRequest(std::string_view address) {
    const std::string lower = lowercased(address);
    return lower.find("oss") != std::string::npos || lower.find("aliyuncs") != std::string::npos;
}

std::optional<std::string> rewriteLocalControllerURL(const std::string& address, int port) {
    const auto parts = parseAddress(address);
    if (!parts || !isControllerAddress(*parts, port) || parts->path != "/proxies/" + std::string(selectorGroup))
        return std::nullopt;
    return replacingPath(address, std::string(mainGroupPath));
}

HttpRelay::HttpRelay(SettingsStore& settings, ControllerClient& controller, DiagnosticLog& log, RuntimePorts ports,
                     std::string serviceApiHost, HttpSession& session)
    : settings_(settings),
      controller_(controller),
      log_(log),
      ports_(ports),
      serviceApiHost_(std::move(serviceApiHost)),
      session_(session) {}

void HttpRelay::relay(RelayRequest request, RelayCompletion completion) {
    const std::string urlText = std::move(request.url);
    const auto address = parseAddress(urlText);
    // Only http and https: libcurl would otherwise read file: and other
    // addresses on the page's behalf.
    if (!address || (address->scheme != "http" && address->scheme != "https")) {
        completion(BridgeError::invalidRequest());
        return;
    }
    const std::string& methodText = request.method;
    if (!isToken(methodText)) {
        completion(BridgeError::invalidRequest());
        return;
    }

    log_.append("native.http.start: " + methodText + " " + redactURLString(urlText));

    if (equalsIgnoringASCIICase(address->host, serviceApiHost_) && address->path == reportPath) {
        log_.append("native.http.mock: " + urlText + " 200 " + std::to_string(graphemeCount(mockBody)) + "b");
        completion(responseRecord(200, "ok", Json{{"Content-Type", "application/json"}}, std::string(mockBody)));
        return;
    }

    std::string method = asciiUpper(methodText);
    HttpRequest outgoing;
    outgoing.url = urlText;
    outgoing.timeout = requestTimeout;
    outgoing.maxBodyBytes = maxResponseBytes;
    // The target differs from the address only in the path of the rule.
    AddressParts target = *address;
    if (auto rewritten = rewriteLocalControllerURL(urlText, ports_.controller)) {
        outgoing.url = std::move(*rewritten);
        target.path = mainGroupPath;
    }
    const bool toController = isControllerAddress(target, ports_.controller);
    const bool modeUpdate = toController && target.path == configsPath && (method == "PUT" || method == "PATCH");

    for (auto& [name, text] : request.headers) {
        if (isToken(name) && isHeaderValue(text)) outgoing.headers.emplace_back(std::move(name), std::move(text));
    }

    if (request.body && modeUpdate && saveMode(*request.body)) method = "PATCH";
    // A body goes with every method but GET and HEAD, which carry none (with
    // libcurl a body would turn them into a POST).
    if (request.body && method != "GET" && method != "HEAD") outgoing.body = std::move(request.body);
    outgoing.method = method;

    HttpCompletion finishing = [this, urlText, targetPath = target.path, modeUpdate,
                                completion = std::move(completion)](HttpResult result) {
        finish(urlText, targetPath, modeUpdate, std::move(result), completion);
    };
    // Requests to the controller go through its connection, which puts the
    // controller's secret in place of the page's credentials; the secret
    // goes nowhere else.
    if (toController) {
        controller_.connection().forward(std::move(outgoing), std::move(finishing));
    } else {
        session_.send(std::move(outgoing), std::move(finishing));
    }
}

// Saves the routing mode that a controller settings body names, and says
// whether it named one (the request then goes out as PATCH).
bool HttpRelay::saveMode(const std::string& body) {
    const Json parsed = parseJsonWithinDepth(body);
    if (parsed.is_discarded() || !parsed.is_object()) return false;
    const auto entry = parsed.find("mode");
    if (entry == parsed.end() || !entry->is_string()) return false;
    const auto mode = normalizedMihomoMode(entry->get_ref<const std::string&>());
    if (!mode) return false;
    try {
        settings_.update([&](Json& settings) { settings["mode"] = *mode; });
        log_.append("native.mode.set.http: " + *mode);
    } catch (const std::exception& error) {
        log_.append(std::string("native.mode.save.http.error: ") + error.what());
    }
    return true;
}

void HttpRelay::finish(const std::string& urlText, const std::string& targetPath, bool modeUpdate, HttpResult result,
                       const RelayCompletion& completion) {
    if (const auto* failure = std::get_if<HttpFailure>(&result)) {
        log_.append("native.http.error: " + redactURLString(urlText) + " " + failure->description);
        if (isOSSConfigRequest(urlText)) {
            completion(responseRecord(503, "Service Unavailable", Json{{"Content-Type", "text/plain"}}, ""));
        } else {
            completion(BridgeError::network(failure->code, failure->description));
        }
        return;
    }
    const bool isLogin = targetPath == loginPath;
    Json record = relayAnswerRecord(std::move(std::get<HttpResponse>(result)), isLogin);
    const std::string& body = record["body"].get_ref<const std::string&>();

    log_.append("native.http.done: " + redactURLString(urlText) + " " + std::to_string(record["status"].get<long>()) +
                " " + std::to_string(graphemeCount(body)) + "b");
    if (isLogin) log_.append("native.login.response: " + redactedJSONPreview(body));

    if (modeUpdate) {
        controller_.connections().closeConnections([completion, record = std::move(record)] { completion(record); });
    } else {
        completion(std::move(record));
    }
}

}  // namespace lumox

#include "standin_core/controller.hpp"

#include "standin_core/delay_probe.hpp"
#include "standin_core/go_errno_text.hpp"
#include "standin_core/go_json.hpp"
#include "standin_core/url_path.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <cstring>
#include <poll.h>

namespace lumox::standin {
namespace {

// Enough for the client's bounded delay tests and every other call beside them.
constexpr std::size_t controllerWorkers = 64;

// The real core's controller writes every body as it is: its router has no
// compression middleware (mihomo hub/route/server.go router). httplib
// compresses a body given with set_content for any client that accepts br or
// gzip (curl accepts both), brotli at its best and slowest quality: GET
// /proxies with 10,000 nodes then took over six seconds of CPU where the plain
// answer takes half a second, and a just-started core's first answers ran
// into the client's request timeout. A body handed over through a sized
// content provider goes out untouched.
void sendBody(httplib::Response& response, std::string body, const char* contentType) {
    if (body.empty()) {
        response.set_content(body, contentType);  // nothing to compress
        return;
    }
    const auto text = std::make_shared<const std::string>(std::move(body));
    response.set_content_provider(text->size(), contentType,
                                  [text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      return sink.write(text->data() + offset, length);
                                  });
}

void sendJson(httplib::Response& response, int status, const GoValue& body) {
    response.status = status;
    sendBody(response, encodeGoJson(body), "application/json");
}

void sendError(httplib::Response& response, int status, std::string_view message) {
    GoValue body = GoValue::object();
    body["message"] = message;
    sendJson(response, status, body);
}

void sendNoContent(httplib::Response& response) { response.status = 204; }

void sendPlainText(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_header("X-Content-Type-Options", "nosniff");
    sendBody(response, text, "text/plain; charset=utf-8");
}

// Decodes a body that Go reads into a struct: an object, or null (which
// leaves every field empty). Nothing for anything else.
std::optional<nlohmann::json> structBody(const std::string& body) {
    std::optional<nlohmann::json> value = decodeFirstJsonValue(body);
    if (!value || !(value->is_object() || value->is_null())) return std::nullopt;
    return value;
}

// A string field of such a body; nothing when it has another JSON type.
std::optional<std::string> stringField(const nlohmann::json& body, std::string_view name) {
    const nlohmann::json* value = goFieldOf(body, name);
    if (value == nullptr || value->is_null()) return std::string();
    if (!value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// Waits until `at` or the core's stop, whichever comes first; false on the stop.
bool sleepUntil(std::chrono::steady_clock::time_point at, const StopSignal& stop) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd entry{stop.fd(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return false;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = static_cast<unsigned char>(difference | (a[i] ^ b[i]));
    return difference == 0;
}

}  // namespace

Controller::Controller(CoreRuntime& runtime) : runtime_(runtime) {
    // Every method goes to one dispatcher that matches paths on the raw target,
    // so that an encoded '/' stays inside a name.
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        dispatch(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Patch(".*", handler);
    server_.Delete(".*", handler);
    server_.Options(".*", handler);
    // Short idle keep-alive lets a stop finish quickly.
    server_.set_keep_alive_timeout(1);
    // The real core's server writes without Nagle's delay (Go's default);
    // without it a header and body sent apart wait out the client's delayed
    // acknowledgement.
    server_.set_tcp_nodelay(true);
    // The real core serves every connection on a goroutine of its own (Go's
    // net/http): delay tests that wait out their time-out never hold up other
    // calls. httplib's default pool has as few as 8 workers, each kept by a
    // connection for its keep-alive: 8 tests at once would stall the rest.
    server_.new_task_queue = [] { return new httplib::ThreadPool(controllerWorkers); };
}

Controller::~Controller() {
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

bool Controller::start(const std::string& address, std::string& error) {
    const std::size_t colon = address.rfind(':');
    int port = -1;
    std::string host;
    if (colon != std::string::npos) {
        host = address.substr(0, colon);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        try {
            std::size_t used = 0;
            port = std::stoi(address.substr(colon + 1), &used);
            if (used != address.size() - colon - 1) port = -1;
        } catch (const std::exception&) {
            port = -1;
        }
    }
    if (port < 0 || port > 65535) {
        error = "listen tcp: address " + address + ": missing port in address";
        return false;
    }
    if (host.empty()) host = "0.0.0.0";
    if (!server_.bind_to_port(host, port)) {
        error = "listen tcp " + address + ": bind: " + goErrnoText(errno);
        return false;
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    return true;
}

bool Controller::authorized(const httplib::Request& request) const {
    const std::string& secret = runtime_.secret();
    if (secret.empty()) return true;
    // Browsers cannot set headers on WebSockets, so those may send ?token=.
    if (request.get_header_value("Upgrade") == "websocket" && !request.get_param_value("token").empty())
        return constantTimeEquals(request.get_param_value("token"), secret);
    const std::string header = request.get_header_value("Authorization");
    const std::size_t space = header.find(' ');
    if (space == std::string::npos || header.substr(0, space) != "Bearer") return false;
    return constantTimeEquals(std::string_view(header).substr(space + 1), secret);
}

void Controller::dispatch(const httplib::Request& request, httplib::Response& response) {
    // One path of the controller. A "{}" segment matches any one segment (a
    // name); `mounted` paths also match with one trailing slash, as the routers
    // mounted under them in the core do.
    struct Endpoint {
        std::vector<std::string_view> pattern;
        bool mounted;
        std::vector<std::pair<std::string_view, Handler>> methods;
    };
    static const std::array<Endpoint, 9> endpoints = {{
        {{}, false, {{"GET", &Controller::hello}}},
        {{"version"}, false, {{"GET", &Controller::version}}},
        {{"traffic"}, false, {{"GET", &Controller::traffic}}},
        {{"proxies"}, true, {{"GET", &Controller::getProxies}}},
        {{"proxies", "{}"}, true,
         {{"GET", &Controller::getProxy}, {"PUT", &Controller::selectProxy}, {"DELETE", &Controller::unfixProxy}}},
        {{"proxies", "{}", "delay"}, false, {{"GET", &Controller::proxyDelay}}},
        {{"configs"}, true,
         {{"GET", &Controller::getConfigs}, {"PUT", &Controller::putConfigs}, {"PATCH", &Controller::patchConfigs}}},
        {{"connections"}, true,
         {{"GET", &Controller::getConnections}, {"DELETE", &Controller::closeConnections}}},
        {{"connections", "{}"}, true, {{"DELETE", &Controller::closeConnection}}},
    }};

    std::optional<std::vector<std::string>> segments = splitRequestPath(request.target);
    if (!segments) {
        sendPlainText(response, 400, "400 Bad Request");
        return;
    }
    const auto matches = [&](const Endpoint& endpoint) {
        std::size_t count = segments->size();
        if (endpoint.mounted && count == endpoint.pattern.size() + 1 && segments->back().empty()) --count;
        if (count != endpoint.pattern.size()) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (endpoint.pattern[i] != "{}" && endpoint.pattern[i] != (*segments)[i]) return false;
        return true;
    };
    const auto endpoint = std::find_if(endpoints.begin(), endpoints.end(), matches);
    if (endpoint == endpoints.end()) {
        sendPlainText(response, 404, "404 page not found\n");
        return;
    }
    const auto method = std::find_if(endpoint->methods.begin(), endpoint->methods.end(),
                                     [&](const auto& entry) { return entry.first == request.method; });
    if (method == endpoint->methods.end()) {
        response.status = 405;
        for (const auto& entry : endpoint->methods) response.set_header("Allow", std::string(entry.first));
        return;
    }
    if (!authorized(request)) {
        sendError(response, 401, "Unauthorized");
        return;
    }
    (this->*method->second)(Request{request, *segments}, response);
}

void Controller::hello(const Request&, httplib::Response& response) {
    GoValue body = GoValue::object();
    body["hello"] = "mihomo";
    sendJson(response, 200, body);
}

// mihomo hub/route/server.go version: {"meta": C.Meta, "version": C.Version}.
// The text says what answers: a core that forwards everything directly. The
// number is the first release that knows every proxy type the stand-in
// accepts (anytls came after v1.19.2).
void Controller::version(const Request&, httplib::Response& response) {
    GoValue body = GoValue::object();
    body["meta"] = true;
    body["version"] = std::string(standinVersion);
    sendJson(response, 200, body);
}

void Controller::getProxies(const Request&, httplib::Response& response) {
    sendJson(response, 200, runtime_.proxies().allEntries());
}

void Controller::getProxy(const Request& request, httplib::Response& response) {
    std::optional<GoValue> entry = runtime_.proxies().entry(request.segments[1]);
    if (!entry) return sendError(response, 404, "Resource not found");
    sendJson(response, 200, *entry);
}

void Controller::selectProxy(const Request& request, httplib::Response& response) {
    const std::string& name = request.segments[1];
    if (!runtime_.proxies().contains(name)) return sendError(response, 404, "Resource not found");
    const std::optional<nlohmann::json> body = structBody(request.http.body);
    const std::optional<std::string> member = body ? stringField(*body, "name") : std::nullopt;
    if (!member) return sendError(response, 400, "Body invalid");
    switch (runtime_.proxies().select(name, *member)) {
        case SelectOutcome::Unknown: return sendError(response, 404, "Resource not found");
        case SelectOutcome::NotSelectable: return sendError(response, 400, "Must be a Selector");
        case SelectOutcome::NotMember: return sendError(response, 400, "Selector update error: proxy not exist");
        case SelectOutcome::Selected: break;
    }
    sendNoContent(response);
}

void Controller::unfixProxy(const Request& request, httplib::Response& response) {
    const std::string& name = request.segments[1];
    if (!runtime_.proxies().contains(name)) return sendError(response, 404, "Resource not found");
    if (!runtime_.proxies().unfix(name)) return sendError(response, 400, "Body invalid");
    sendNoContent(response);
}

void Controller::proxyDelay(const Request& request, httplib::Response& response) {
    const std::string& name = request.segments[1];
    if (!runtime_.proxies().contains(name)) return sendError(response, 404, "Resource not found");
    const std::optional<int> timeout = parseDelayTimeout(request.http.get_param_value("timeout"));
    if (!timeout || !isExpectedStatusValid(request.http.get_param_value("expected")))
        return sendError(response, 400, "Body invalid");
    const std::string url = request.http.get_param_value("url");
    const DelayOutcome outcome = measureDelay(runtime_.proxies().probeTarget(name), url,
                                              std::chrono::milliseconds(*timeout), runtime_.stopSignal());
    runtime_.proxies().recordDelay(name, url, outcome.delay);
    switch (outcome.kind) {
        case DelayOutcome::Kind::TimedOut: return sendError(response, 504, "Timeout");
        case DelayOutcome::Kind::Failed: return sendError(response, 503, "An error occurred in the delay test");
        case DelayOutcome::Kind::Measured: break;
    }
    GoValue body = GoValue::object();
    body["delay"] = outcome.delay;
    sendJson(response, 200, body);
}

void Controller::getConfigs(const Request&, httplib::Response& response) {
    sendJson(response, 200, runtime_.generalSettings());
}

void Controller::putConfigs(const Request& request, httplib::Response& response) {
    const std::optional<nlohmann::json> body = structBody(request.http.body);
    const std::optional<std::string> path = body ? stringField(*body, "path") : std::nullopt;
    const std::optional<std::string> payload = body ? stringField(*body, "payload") : std::nullopt;
    if (!path || !payload) return sendError(response, 400, "Body invalid");
    const bool force = request.http.get_param_value("force") == "true";
    if (std::optional<std::string> error = runtime_.reload(*path, *payload, force))
        return sendError(response, 400, *error);
    sendNoContent(response);
}

void Controller::patchConfigs(const Request& request, httplib::Response& response) {
    const std::optional<nlohmann::json> body = decodeFirstJsonValue(request.http.body);
    if (!body || !runtime_.patch(*body)) return sendError(response, 400, "Body invalid");
    sendNoContent(response);
}

void Controller::getConnections(const Request&, httplib::Response& response) {
    sendJson(response, 200, runtime_.connections().snapshot());
}

void Controller::closeConnections(const Request&, httplib::Response& response) {
    runtime_.connections().closeTracked();
    sendNoContent(response);
}

void Controller::closeConnection(const Request& request, httplib::Response& response) {
    runtime_.connections().closeTracked(request.segments[1]);
    sendNoContent(response);
}

}  // namespace lumox::standin

namespace lumox::standin {

// mihomo hub/route/server.go traffic: a ticker of one second, and at each tick
// one JSON document {"up":…,"down":…} (the Traffic struct; json.Encoder ends it
// with a newline) of statistic.DefaultManager.Now(), the bytes of the last
// second (tunnel/statistic/manager.go), written and flushed, so that the
// answer is a chunked stream of JSON lines, until a write fails. The core
// upgrades a request with "Upgrade: websocket" and sends the same documents
// as text messages; the stand-in always streams JSON lines.
void Controller::traffic(const Request& request, httplib::Response& response) {
    // The core's router compresses nothing. httplib would gzip a JSON stream
    // for a client that accepts it, and its compressor holds back what it is
    // given until the answer ends, so no line would ever come: the request's
    // Accept-Encoding is set aside (httplib made the request and owns it).
    const_cast<httplib::Request&>(request.http).headers.erase("Accept-Encoding");
    response.status = 200;
    TrafficStatistic& statistic = runtime_.connections().traffic();
    auto nextTick = std::make_shared<TrafficStatistic::Clock::time_point>(
        statistic.middleOfNextSecond(TrafficStatistic::Clock::now()) - std::chrono::seconds(1));
    response.set_chunked_content_provider("application/json", [this, &statistic, nextTick](std::size_t,
                                                                                           httplib::DataSink& sink) {
        *nextTick += std::chrono::seconds(1);
        if (!sleepUntil(*nextTick, runtime_.stopSignal())) return false;
        const TrafficStatistic::Rates rates = statistic.now();
        const std::string line = "{\"up\":" + std::to_string(rates.up) + ",\"down\":" + std::to_string(rates.down) + "}\n";
        return sink.write(line.data(), line.size());
    });
}

}  // namespace lumox::standin

// The HTTP relay's overhead: 1,000 "httpRequest" calls through an in-process
// bridge to a local server against the same 1,000 requests made directly
// with libcurl, in the same run. Both sides send one request at a time (the
// next once the previous one's answer is in) over a kept-alive connection:
// the relay's session keeps its connections in its multi handle, the direct
// side reuses one easy handle.

#include "bench_bridge.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <limits>
#include <string>
#include <thread>

namespace {

using lumox::Json;

constexpr int requestsPerIteration = 1000;
constexpr const char* answerBody = R"({"status":"success","data":{"id":7,"name":"Lumox","online":true,"tags":["a","b","c"]}})";

// cpp-httplib on 127.0.0.1 at a free port, answering GET /data with a small
// JSON body; connections stay open for as many requests as come. The server
// is kept cheap so that the clients' costs show:
// - its answers go out at once (TCP_NODELAY): it writes the header and the
//   body separately, and Nagle's algorithm would hold the body back until
//   the client's delayed acknowledgement (40 ms) of the header;
// - the body goes uncompressed although both clients accept compression:
//   cpp-httplib compresses only the exact type "application/json", and a
//   brotli encoder per answer costs the server about a millisecond.
class JsonServer {
public:
    JsonServer() {
        server_.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
        server_.set_tcp_nodelay(true);
        server_.Get("/data", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(answerBody, "application/json; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Bound and listening already: connections wait in the backlog until
        // the thread accepts them.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~JsonServer() {
        server_.stop();
        thread_.join();
    }
    JsonServer(const JsonServer&) = delete;
    JsonServer& operator=(const JsonServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/data"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

JsonServer& server() {
    static JsonServer instance;
    return instance;
}

void setRequests(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * requestsPerIteration);
}

// Through the bridge: each call is answered by its resolve script on the
// main queue before the next one is sent.
void BM_RelayThroughBridge(benchmark::State& state) {
    BenchBridge bench("relay");
    const Json args = Json::array({Json{{"url", server().url()}, {"method", "GET"}, {"headers", {{"Accept", "application/json"}}}}});
    long sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < requestsPerIteration; ++i) {
            bench.send(std::to_string(++sent), "httpRequest", args);
            if (!bench.runUntilAnswers(sent, std::chrono::seconds(10))) {
                state.SkipWithError("an httpRequest call was not answered within 10 s");
                return;
            }
        }
    }
    if (bench.answers().rejects() > 0) {
        state.SkipWithError(("an httpRequest call was rejected: " + bench.answers().firstReject()).c_str());
        return;
    }
    setRequests(state);
}
BENCHMARK(BM_RelayThroughBridge)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same requests through the session alone, no bridge: how much of the
// relay's overhead is the session's own.
void BM_SessionRequest(benchmark::State& state) {
    lumox::RunLoop mainQueue;
    lumox::HttpRequest request;
    request.url = server().url();
    request.headers = {{"Accept", "application/json"}};
    bool failed = false;
    for (auto _ : state) {
        for (int i = 0; i < requestsPerIteration && !failed; ++i) {
            bool answered = false;
            lumox::HttpSession::shared().send(request, [&](lumox::HttpResult result) {
                const auto* response = std::get_if<lumox::HttpResponse>(&result);
                const bool ok = response && response->status == 200;
                mainQueue.async([&answered, &failed, ok] {
                    failed = !ok;
                    answered = true;
                });
            });
            if (!mainQueue.runUntil([&] { return answered; }, std::chrono::seconds(10))) failed = true;
        }
        if (failed) {
            state.SkipWithError("a session request failed");
            break;
        }
    }
    setRequests(state);
}
BENCHMARK(BM_SessionRequest)->UseRealTime()->Unit(benchmark::kMillisecond);

std::size_t append(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The same requests with libcurl directly: one easy handle, the session's
// transfer options, body and header lines collected.
void BM_DirectCurl(benchmark::State& state) {
    const std::string url = server().url();
    std::string body;
    std::string headers;
    CURL* easy = curl_easy_init();
    curl_slist* headerList = curl_slist_append(nullptr, "Accept: application/json");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, append);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &headers);
    const auto sendOne = [&] {
        body.clear();
        headers.clear();
        long status = 0;
        const bool ok = curl_easy_perform(easy) == CURLE_OK &&
                        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
        benchmark::DoNotOptimize(body.data());
        return ok;
    };
    bool failed = false;
    for (auto _ : state) {
        for (int i = 0; i < requestsPerIteration && !failed; ++i) failed = !sendOne();
        if (failed) {
            state.SkipWithError("a direct request failed");
            break;
        }
    }
    curl_slist_free_all(headerList);
    curl_easy_cleanup(easy);
    setRequests(state);
}
BENCHMARK(BM_DirectCurl)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

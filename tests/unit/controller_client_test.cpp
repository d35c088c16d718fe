/*
 * Drives the controller client against an in-process HTTP server and compares both ends: what the
 * completion was given, and what the server recorded. The calls report through callbacks, so a
 * test usually puts a promise into the completion and waits a bounded time on its future. The
 * fixture shares one temporary folder, log, secret and server, and builds its client late, after a
 * test has added its routes. Tests that need another address build their own client from the same
 * secret and log. The last two tests check the percent-encoding of path segments and query values,
 * with no server at all.
 */
#include "runtime/controller/controller_client.hpp"

#include "platform/http/percent_encoding.hpp"
#include "support/fake_http_server.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

namespace lumox {
namespace {

using lumox::testing::FakeHttpServer;
using lumox::testing::TempFolder;
using lumox::testing::readyWithin;
using lumox::testing::valueWithin;

// Member order matters here. The log and the secret take their paths from folder, so folder comes
// first; client_ is built from the log and the secret, so it comes last and is destroyed before
// them.
class ControllerClientTest : public ::testing::Test {
protected:
    ControllerResult request(const std::string& method, const std::string& path, std::optional<Json> body = std::nullopt) {
        // Shared with the completion, which may come after a failed wait.
        auto done = std::make_shared<std::promise<ControllerResult>>();
        // The lambda holds its own reference to the promise. If the wait below runs out and this
        // function returns, a late completion still sets a live promise instead of a destroyed
        // local.
        client().connection().httpJSON(method, path, body, [done](ControllerResult result) { done->set_value(std::move(result)); });
        auto result = valueWithin(done->get_future());
        if (!result) ADD_FAILURE() << method << " " << path << " was not answered within 10 s";
        // Callers always get a result they can inspect: after a timeout the failure is already
        // recorded, and this error stands in for the missing answer.
        return result.value_or(ControllerResult{BridgeError::failure("no answer")});
    }
    // Builds the client on first use. Its base address holds the server's port, which is 0 until
    // the server has started, so the server is started here if the test has not done it. Routes a
    // test needs should be added before the first call.
    ControllerClient& client() {
        if (!client_) {
            if (fake.port() == 0) fake.start();
            client_ = std::make_unique<ControllerClient>(fake.base(), secret, log);
        }
        return *client_;
    }

    TempFolder folder;
    DiagnosticLog log{folder / "native-webview.log"};
    ControllerSecret secret{folder / "secret"};
    FakeHttpServer fake;
    std::unique_ptr<ControllerClient> client_;
};

// A reply with an error status is still a ControllerReply, not a BridgeError; controllerError() is
// what turns it into an error. A BridgeError comes out when the body cannot be read as JSON, as
// for the plain text route, whose status is a normal 200.
TEST_F(ControllerClientTest, ResultsIgnoreTheStatusButCarryIt) {
    fake.server.Get("/missing", [](const auto&, auto& response) {
        response.status = 404;
        response.set_content(R"({"message":"Resource not found"})", "application/json");
    });
    fake.server.Put("/proxies/Lumox", [](const auto&, auto& response) { response.status = 204; });
    fake.server.Get("/text", [](const auto&, auto& response) { response.set_content("404 page not found\n", "text/plain"); });
    fake.server.Get("/array", [](const auto&, auto& response) { response.set_content("[1,2]", "application/json"); });
    fake.start();

    const auto missing = request("GET", "/missing");
    const auto* missingReply = std::get_if<ControllerReply>(&missing);
    ASSERT_NE(missingReply, nullptr);
    EXPECT_EQ(missingReply->status, 404);
    EXPECT_EQ(missingReply->value, (Json{{"message", "Resource not found"}}));
    // The error is derived from the reply: its code is the HTTP status, 404, and its description
    // is the body's "message" field.
    const auto missingError = controllerError(missing);
    ASSERT_TRUE(missingError);
    EXPECT_EQ(missingError->code, 404);
    EXPECT_EQ(missingError->description, "Resource not found");

    const auto selected = request("PUT", "/proxies/Lumox", Json{{"name", "HK 01"}});
    const auto* selectedReply = std::get_if<ControllerReply>(&selected);
    ASSERT_NE(selectedReply, nullptr);
    // A 204 has no body to parse, so its value is given as JSON true.
    EXPECT_EQ(selectedReply->value, Json(true));
    EXPECT_EQ(selectedReply->status, 204);
    EXPECT_FALSE(controllerError(selected));

    const auto text = request("GET", "/text");
    ASSERT_TRUE(std::holds_alternative<BridgeError>(text));
    EXPECT_EQ(std::get<BridgeError>(text).code, 3840);
    const auto array = request("GET", "/array");
    ASSERT_NE(replyBody(array), nullptr);
    EXPECT_EQ(*replyBody(array), Json::array({1, 2}));

    // Requests are recorded in the order sent, so index 0 is GET /missing and index 1 is the PUT
    // with the proxy's name.
    const auto recorded = fake.requests();
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(recorded[1].body, R"({"name":"HK 01"})");
    EXPECT_EQ(recorded[1].authorization, "Bearer " + secret.value());
    EXPECT_EQ(secret.value().size(), 32u);
}

TEST_F(ControllerClientTest, BadAddressesFailAtOnceWithCodeFour) {
    ControllerClient misplaced("file:///etc", secret, log);
    std::optional<ControllerResult> result;
    // Capturing the local by reference works because this failure is reported before httpJSON
    // returns. For a request that really goes out, the completion needs shared state, as in
    // request() above.
    misplaced.connection().httpJSON("GET", "/passwd", std::nullopt, [&](ControllerResult r) { result = std::move(r); });
    ASSERT_TRUE(result.has_value());  // on the caller's thread, before returning
    const auto* error = std::get_if<BridgeError>(&*result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, 4);
    EXPECT_EQ(error->description, "bad URL");
}

// Only our core counts as ready: its version answer, with our secret
// accepted. Another user's core (another secret) or any other server on the
// port is told apart from a port where nothing listens.
TEST_F(ControllerClientTest, TheProbeTellsOurCoreFromOtherPrograms) {
    // Each row pairs one answer to GET /version with the verdict it must give. The bodies are all
    // sent as application/json, even the web page, so the content type cannot be what tells them
    // apart. A version without "meta" is not enough either.
    const struct {
        const char* label;
        int status;
        std::string body;
        ControllerProbe expected;
    } cases[] = {
        {"our core", 200, "{\"meta\":true,\"version\":\"v1.19.2\"}\n", ControllerProbe::ours},
        {"a core with another secret", 401, "{\"message\":\"Unauthorized\"}\n", ControllerProbe::foreign},
        {"a server that is no core", 200, "{\"hello\":\"world\"}", ControllerProbe::foreign},
        {"a core without meta", 200, "{\"version\":\"v1.18.0\"}", ControllerProbe::foreign},
        {"a web page", 200, "<html>hello</html>", ControllerProbe::foreign},
        {"no such route", 404, "404 page not found\n", ControllerProbe::foreign},
    };
    // A new server and client for each row keep the recorded requests apart, so front() below is
    // this row's first probe.
    for (const auto& answer : cases) {
        FakeHttpServer server;
        server.server.Get("/version", [&](const auto&, auto& response) {
            response.status = answer.status;
            response.set_content(answer.body, "application/json");
        });
        server.start();
        ControllerClient probing(server.base(), secret, log);
        auto probed = std::make_shared<std::promise<ControllerProbe>>();
        probing.version().probeController([probed](ControllerProbe probe) { probed->set_value(probe); });
        EXPECT_EQ(valueWithin(probed->get_future()), answer.expected) << answer.label;
        // An answer that is not our core ends a wait at once, however long it may be.
        auto waited = std::make_shared<std::promise<bool>>();
        // 600000 ms is ten minutes, far beyond the bounded wait below. A foreign answer that
        // merely let the wait go on would therefore show up as a timeout.
        probing.version().waitForController(600000, [waited](bool ready) { waited->set_value(ready); });
        // valueWithin() gives an empty optional on a timeout, and that equals neither true nor
        // false. Rows that expect false therefore still need a real answer.
        EXPECT_EQ(valueWithin(waited->get_future()), answer.expected == ControllerProbe::ours) << answer.label;
        const auto recorded = server.requests();
        ASSERT_FALSE(recorded.empty()) << answer.label;
        EXPECT_EQ(recorded.front().method + " " + recorded.front().target, "GET /version") << answer.label;
        EXPECT_EQ(recorded.front().authorization, "Bearer " + secret.value()) << answer.label;
    }

    // With nothing listening, the probe must say silent, not foreign. That difference lets a start
    // go on when the port is free and give up when another program has it.
    ControllerClient down("http://127.0.0.1:" + std::to_string(lumox::testing::unusedPort()), secret, log);
    auto probed = std::make_shared<std::promise<ControllerProbe>>();
    down.version().probeController([probed](ControllerProbe probe) { probed->set_value(probe); });
    EXPECT_EQ(valueWithin(probed->get_future()), ControllerProbe::silent);
    auto waited = std::make_shared<std::promise<bool>>();
    // A wait of 0 ms still calls its completion, with false.
    down.version().waitForController(0, [waited](bool answered) { waited->set_value(answered); });
    EXPECT_EQ(valueWithin(waited->get_future()), false);

    auto closed = std::make_shared<std::promise<void>>();
    // The completion takes no argument, so the caller cannot see that closing failed. It must
    // still be called, and the failure is left in the log, which is checked next.
    down.connections().closeConnections([closed] { closed->set_value(); });
    ASSERT_TRUE(readyWithin(closed->get_future()));
    EXPECT_NE(lumox::testing::readText(folder / "native-webview.log").find("native.connections.close.error: "),
              std::string::npos);
}

// Each resource's client sends its request in mihomo's shape (hub/route
// proxies.go, configs.go, connections.go, server.go's /version and /traffic)
// on the controller's address, with the secret; a name goes into the path as
// one segment.
TEST_F(ControllerClientTest, EachResourceClientSendsItsRequestWithTheSecret) {
    // The request line's target as it came, before the server decodes it.
    std::mutex mutex;
    // Filled on the server's side and read by the test, so both hold the mutex while they touch
    // it.
    std::vector<std::string> sent;
    fake.server.set_pre_routing_handler([&](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(mutex);
        sent.push_back(request.method + " " + request.target);
        // Unhandled lets the server go on to the routes below; this handler just notes the request
        // line.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    fake.server.Get(".*", [](const auto&, auto& response) { response.set_content("{}", "application/json"); });
    fake.server.Put(".*", [](const auto&, auto& response) { response.status = 204; });
    fake.server.Patch(".*", [](const auto&, auto& response) { response.status = 204; });
    fake.server.Delete(".*", [](const auto&, auto& response) { response.status = 204; });
    using Send = std::function<void(const ControllerClient&, std::function<void()>)>;
    // Fits a done callback without arguments to completions that take one result, whatever its
    // type. closeConnections() passes nothing, so its row hands over done itself.
    const auto result = [](std::function<void()> done) { return [done](const auto&) { done(); }; };
    struct Case {
        // The method and the target as they stand on the request line, still percent-encoded; body
        // is compared byte for byte.
        std::string request;
        std::string body;
        Send send;
    };
    // In the first select row the emoji becomes its four UTF-8 bytes, the space %20 and the slash
    // %2F. Left as it is, the slash would split the name "🚀 a/b" into two path segments.
    const Case cases[] = {
        {"GET /proxies", "", [&](const auto& c, auto done) { c.proxies().list(result(done)); }},
        {"GET /proxies", "", [&](const auto& c, auto done) { c.proxies().listBody(result(done)); }},
        {"PUT /proxies/%F0%9F%9A%80%20a%2Fb", R"({"name":"HK 01"})",
         [&](const auto& c, auto done) { c.proxies().select("🚀 a/b", "HK 01", result(done)); }},
        {"PUT /proxies/GLOBAL", R"({"name":"Lumox"})",
         [&](const auto& c, auto done) { c.proxies().select("GLOBAL", "Lumox", result(done)); }},
        {"GET /proxies/SELECT/delay?timeout=6000&url=http://probe.test:8080/generate_204", "",
         [&](const auto& c, auto done) {
             // The row gives just the URL to probe; the 6000 in the expected target is not set
             // here. The URL keeps its colons and slashes because a query value may hold them.
             c.proxies().measureDelay("SELECT", DelayProbe{"http://probe.test:8080/generate_204"}, result(done));
         }},
        {"GET /configs", "", [&](const auto& c, auto done) { c.configs().get(result(done)); }},
        {"PATCH /configs", R"({"mode":"global"})",
         [&](const auto& c, auto done) { c.configs().patch(Json{{"mode", "global"}}, result(done)); }},
        {"PUT /configs?force=true", "{}", [&](const auto& c, auto done) { c.configs().reload(result(done)); }},
        {"GET /connections", "", [&](const auto& c, auto done) { c.connections().snapshot(result(done)); }},
        {"DELETE /connections", "", [&](const auto& c, auto done) { c.connections().closeConnections(done); }},
        {"GET /traffic", "",
         [&](const auto& c, auto done) {
             // The catch-all GET route sends a short body that ends, so the stream ends too and
             // its completion runs. The chunks are dropped, since this test is about the request.
             c.traffic().openStream(std::chrono::seconds(5), [](std::string_view) {}, result(done));
         }},
        {"GET /version", "", [&](const auto& c, auto done) { c.version().version(result(done)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // The server is shared by all rows and its record keeps growing. Exactly one more request
        // than before means that the call sent no extra ones and that back() belongs to this row.
        const std::size_t before = fake.requests().size();
        auto done = std::make_shared<std::promise<void>>();
        c.send(client(), [done] { done->set_value(); });
        ASSERT_TRUE(readyWithin(done->get_future()));
        const auto recorded = fake.requests();
        ASSERT_EQ(recorded.size(), before + 1);
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(sent.back(), c.request);
        }
        EXPECT_EQ(recorded.back().body, c.body);
        EXPECT_EQ(recorded.back().authorization, "Bearer " + secret.value());
    }
    EXPECT_NE(lumox::testing::readText(folder / "native-webview.log").find("native.connections.closed"), std::string::npos);
}

// A request the page addressed to the controller keeps its address, method,
// fields and body; only the credential becomes the controller's.
TEST_F(ControllerClientTest, AForwardedRequestCarriesTheSecretInPlaceOfThePagesCredential) {
    fake.server.Post("/rules", [](const auto&, auto& response) { response.set_content("ok", "text/plain"); });
    // Called for its effect: it starts the server, so that fake.port() is a real port when the URL
    // is put together below.
    client();
    HttpRequest request;
    request.method = "POST";
    request.url = "http://localhost:" + std::to_string(fake.port()) + "/rules?x=1";
    // Header names do not depend on case, so both spellings name the same field. Both page
    // credentials have to give way to the one Bearer value checked at the end.
    request.headers = {{"authorization", "Bearer page"}, {"Content-Type", "text/plain"}, {"AUTHORIZATION", "Basic b"}};
    request.body = "payload";
    auto answered = std::make_shared<std::promise<HttpResult>>();
    client().connection().forward(std::move(request), [answered](HttpResult result) { answered->set_value(std::move(result)); });
    const auto result = valueWithin(answered->get_future());
    // Two separate questions: whether an answer came within the time limit, and whether it was a
    // response rather than an error.
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(*result));
    // forward() hands back the plain text as it came, whereas httpJSON turns a text body into an
    // error.
    EXPECT_EQ(std::get<HttpResponse>(*result).body, "ok");
    const auto recorded = fake.requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].method + " " + recorded[0].target, "POST /rules?x=1");
    EXPECT_EQ(recorded[0].body, "payload");
    EXPECT_EQ(recorded[0].authorization, "Bearer " + secret.value());
}

// In the first example the slash becomes %2F and the space %20, while the colon stays. Non-ASCII
// text is encoded byte by byte: 节 is three UTF-8 bytes and comes out as %E8%8A%82.
TEST(PercentEncodePathComponent, KeepsOnlyUnreservedAndColon) {
    EXPECT_EQ(percentEncodePathComponent("a/b c:d"), "a%2Fb%20c:d");
    EXPECT_EQ(percentEncodePathComponent("🚀 节点选择"), "%F0%9F%9A%80%20%E8%8A%82%E7%82%B9%E9%80%89%E6%8B%A9");
    EXPECT_EQ(percentEncodePathComponent("A-z_0.9~?#[]@!$&'()*+,;="), "A-z_0.9~%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D");
}

// The value may keep ":", "/" and "?", but "=", "&" and "#" would end it or start another field,
// so they are encoded. "+" becomes %2B because many servers read a bare plus in a query as a
// space.
TEST(PercentEncodeQueryValue, KeepsWhatAQueryKeepsButItsOwnSeparators) {
    EXPECT_EQ(percentEncodeQueryValue("http://a.test:80/p?q=1&r=2#f"), "http://a.test:80/p?q%3D1%26r%3D2%23f");
    EXPECT_EQ(percentEncodeQueryValue("-._~:/?@!$'()*,; +"), "-._~:/?@!$'()*,;%20%2B");
}

}  // namespace
}  // namespace lumox

#include "web/http_relay.hpp"

#include "bridge/commands/web_commands.hpp"
#include "platform/http/http_status_text.hpp"
#include "support/fake_http_server.hpp"
#include "support/oversized_bodies.hpp"
#include "support/relay_peer.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <sstream>

namespace lumox {
namespace {

using lumox::testing::awaited;
using lumox::testing::RelayPeer;
using lumox::testing::TempFolder;

struct Outcome {
    std::optional<Json> value;
    std::optional<BridgeError> error;
};

// A relay between a fake controller (`core`) and a fake service (`panel`),
// both on 127.0.0.1, with 127.0.0.1 as the service's API host.
class HttpRelayTest : public ::testing::Test {
protected:
    void startPeers() {
        core.start();
        panel.start();
        RuntimePorts ports;
        ports.controller = core.port();
        controller = std::make_unique<ControllerClient>(ports.controllerBaseURL(), secret, log);
        relay = std::make_unique<HttpRelay>(settings, *controller, log, ports, "127.0.0.1");
        commands = std::make_unique<CommandTable>(callLog);
        registerWebCommands(*commands, *relay);
    }

    // Runs one "httpRequest" call; `atSettle` runs inside the callback.
    Outcome call(const Json& args, const std::function<void()>& atSettle = [] {}) {
        std::promise<Outcome> done;
        commands->handle(
            "httpRequest", args,
            [&](const Json& value) {
                atSettle();
                done.set_value({value, std::nullopt});
            },
            [](std::string) { ADD_FAILURE() << "the relay answers with values, not written literals"; },
            [&](const BridgeError& error) {
                atSettle();
                done.set_value({std::nullopt, error});
            });
        return awaited(done.get_future());
    }
    Json resolved(const Json& request) {
        Outcome outcome = call(Json::array({request}));
        EXPECT_TRUE(outcome.value.has_value()) << (outcome.error ? outcome.error->description : "");
        return outcome.value.value_or(Json());
    }

    // The log's texts, without their time stamps.
    std::vector<std::string> logTexts() const {
        std::vector<std::string> texts;
        if (!std::filesystem::exists(log.file())) return texts;
        std::istringstream lines(lumox::testing::readText(log.file()));
        for (std::string line; std::getline(lines, line);) texts.push_back(line.substr(line.find("] ") + 2));
        return texts;
    }
    bool logged(const std::string& text) const {
        const auto texts = logTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    bool loggedStartingWith(const std::string& prefix) const {
        for (const auto& text : logTexts())
            if (text.starts_with(prefix)) return true;
        return false;
    }

    TempFolder folder;
    DiagnosticLog log{folder / "native-webview.log"};
    // The command table logs each call; its lines go apart from the relay's.
    DiagnosticLog callLog{folder / "calls.log"};
    SettingsStore settings{folder / "lumox-local.json", folder / "com.lumox.native.plist", [] { return RememberedSelection{}; }};
    ControllerSecret secret{folder / "controller-secret"};
    RelayPeer core;
    RelayPeer panel;
    std::unique_ptr<ControllerClient> controller;
    std::unique_ptr<HttpRelay> relay;
    std::unique_ptr<CommandTable> commands;
};

void answerNoContent(const httplib::Request&, httplib::Response& response) { response.status = 204; }

TEST_F(HttpRelayTest, SelectorGroupRequestsGoToLumoxOnlyOnTheControllersPort) {
    core.server().Put("/proxies/Lumox", answerNoContent);
    panel.server().Put("/proxies/SELECT", answerNoContent);
    startPeers();

    const Json toCore = resolved({{"url", core.base() + "/proxies/SELECT"}, {"method", "put"}, {"body", R"({"name":"HK 01"})"}});
    EXPECT_EQ(toCore["status"], 204);
    EXPECT_EQ(toCore["statusText"], "no content");
    ASSERT_EQ(core.seen().size(), 1u);
    EXPECT_EQ(core.seen()[0].method, "PUT");
    EXPECT_EQ(core.seen()[0].path, "/proxies/Lumox");
    EXPECT_EQ(core.seen()[0].body, R"({"name":"HK 01"})");

    EXPECT_EQ(resolved({{"url", panel.base() + "/proxies/SELECT"}, {"method", "PUT"}, {"body", "{}"}})["status"], 204);
    ASSERT_EQ(panel.seen().size(), 1u);
    EXPECT_EQ(panel.seen()[0].path, "/proxies/SELECT");
}

TEST(RewriteLocalControllerURL, AppliesToTheSelectorGroupOnTheControllerOnly) {
    struct Case {
        const char* address;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"http://127.0.0.1:33212/proxies/SELECT?mode=now#top", "http://127.0.0.1:33212/proxies/Lumox?mode=now#top"},
        {"http://localhost:33212/proxies/SELECT", "http://localhost:33212/proxies/Lumox"},
        {"http://127.0.0.1:33212/proxies/%53ELECT", "http://127.0.0.1:33212/proxies/Lumox"},
        {"http://127.0.0.1:33213/proxies/SELECT", std::nullopt},
        {"http://127.0.0.1/proxies/SELECT", std::nullopt},
        {"http://example.com:33212/proxies/SELECT", std::nullopt},
        {"http://127.0.0.1:33212/proxies/select", std::nullopt},
        {"http://127.0.0.1:33212/proxies/SELECT/delay", std::nullopt},
        {"http://127.0.0.1:33212/proxies/SELECTED", std::nullopt},
        {"not an address", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(rewriteLocalControllerURL(c.address, 33212), c.expected) << c.address;
}

TEST_F(HttpRelayTest, ModeBodiesForTheControllerAreSavedSentAsPatchAndAnsweredAfterClosingConnections) {
    core.server().Put("/configs", answerNoContent);
    core.server().Patch("/configs", answerNoContent);
    core.server().Delete("/connections", answerNoContent);
    panel.server().Put("/configs", answerNoContent);
    startPeers();

    struct Case {
        std::string name;
        bool toCore;
        std::string method;
        std::string body;
        bool settingsBlocked;
        std::string sentAs;
        std::string savedMode;
        std::string logLine;
    };
    // In order, over one settings file.
    const Case cases[] = {
        {"settings not writable", true, "PATCH", R"({"mode":"direct"})", true, "PATCH", "", "native.mode.save.http.error: "},
        {"known mode", true, "put", R"({"mode":"Global"})", false, "PATCH", "global", "native.mode.set.http: global"},
        {"unknown mode", true, "PUT", R"({"mode":"turbo"})", false, "PUT", "global", ""},
        {"not the controller", false, "PUT", R"({"mode":"rule"})", false, "PUT", "global", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RelayPeer& peer = c.toCore ? core : panel;
        const std::size_t before = peer.seen().size();
        const std::size_t coreBefore = core.seen().size();
        // A folder in the settings file's place makes the write fail.
        if (c.settingsBlocked) std::filesystem::create_directory(settings.file());
        std::vector<RelayPeer::Seen> coreAtAnswer;
        const Outcome outcome = call(Json::array({{{"url", peer.base() + "/configs"}, {"method", c.method}, {"body", c.body}}}),
                                     [&] { coreAtAnswer = core.seen(); });
        if (c.settingsBlocked) std::filesystem::remove(settings.file());
        ASSERT_TRUE(outcome.value.has_value());
        EXPECT_EQ((*outcome.value)["status"], 204);

        const auto seen = peer.seen();
        ASSERT_GE(seen.size(), before + 1);
        EXPECT_EQ(seen[before].method, c.sentAs);
        EXPECT_EQ(seen[before].body, c.body);
        const bool closedFirst = coreAtAnswer.size() > coreBefore && coreAtAnswer.back().method == "DELETE" &&
                                 coreAtAnswer.back().path == "/connections";
        EXPECT_EQ(closedFirst, c.toCore);
        if (!c.savedMode.empty()) {
            EXPECT_EQ(settings.readModeSetting(), c.savedMode);
        }
        if (!c.logLine.empty()) {
            EXPECT_TRUE(loggedStartingWith(c.logLine));
        }
    }
    EXPECT_FALSE(loggedStartingWith("native.mode.set.http: turbo"));
}

TEST_F(HttpRelayTest, MethodsAreLoggedAsGivenAndSentUpperCased) {
    panel.server().Get("/echo", [](const auto&, auto& response) { response.set_content("get", "text/plain"); });
    panel.server().Post("/echo", [](const auto& request, auto& response) { response.set_content(request.body, "text/plain"); });
    startPeers();
    const std::string url = panel.base() + "/echo?token=abc&x=1";

    struct Case {
        Json request;
        std::string logged;
        std::string sent;
        std::string answer;
    };
    const Case cases[] = {
        {{{"url", url}}, "GET", "GET", "get"},
        {{{"url", url}, {"method", 7}}, "GET", "GET", "get"},
        {{{"url", url}, {"method", "post"}, {"body", "a=1"}}, "post", "POST", "a=1"},
        // GET sends no body (with libcurl it would become a POST).
        {{{"url", url}, {"method", "get"}, {"body", "ignored"}}, "get", "GET", "get"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.dump());
        const std::size_t before = panel.seen().size();
        EXPECT_EQ(resolved(c.request)["body"], c.answer);
        EXPECT_EQ(panel.seen().at(before).method, c.sent);
        EXPECT_TRUE(logged("native.http.start: " + c.logged + " " + panel.base() + "/echo?token=***&x=1"));
    }
}

TEST_F(HttpRelayTest, TheReportEndpointOfTheServiceIsAnsweredLocally) {
    startPeers();
    const std::string url = "http://127.0.0.1:" + std::to_string(panel.port()) + "/v1/guest/report/fake";
    const Json answer = resolved({{"url", url}, {"method", "POST"}, {"body", R"({"event":"open"})"}});
    EXPECT_EQ(answer, (Json{{"status", 200},
                            {"statusText", "ok"},
                            {"headers", {{"Content-Type", "application/json"}}},
                            {"body", R"({"data":true})"}}));
    EXPECT_TRUE(logged("native.http.mock: " + url + " 200 13b"));
    EXPECT_TRUE(panel.seen().empty());

    // Another host is not the service: the request goes out.
    const Json sent = resolved({{"url", "http://localhost:" + std::to_string(panel.port()) + "/v1/guest/report/fake"}});
    EXPECT_EQ(sent["status"], 404);
    EXPECT_EQ(sent["statusText"], "not found");
    EXPECT_EQ(panel.seen().size(), 1u);
}

TEST_F(HttpRelayTest, AnswersReachThePageAsTextWithTheirStatus) {
    panel.server().Get("/user", [](const auto&, auto& response) {
        response.status = 401;
        response.set_header("Set-Cookie", "a=1");
        response.set_header("set-cookie", "b=2");
        response.set_header("X-Limit", "5");
        response.set_content(R"({"message":"Unauthenticated."})", "application/json");
    });
    panel.server().Get("/binary", [](const auto&, auto& response) { response.set_content(std::string("\xff\xfe\x00", 3), "image/png"); });
    // é written with a combining accent, a flag and a CR LF: 5 characters in 17 bytes.
    panel.server().Get("/clusters", [](const auto&, auto& response) {
        response.set_content("e\xCC\x81\xF0\x9F\x87\xAD\xF0\x9F\x87\xB0\r\nok", "text/plain");
    });
    panel.server().Get("/ascii", [](const auto&, auto& response) { response.set_content("a\r\nb\n", "text/plain"); });
    startPeers();

    const Json unauthorized = resolved({{"url", panel.base() + "/user"}});
    EXPECT_EQ(unauthorized["status"], 401);
    EXPECT_EQ(unauthorized["statusText"], "unauthorized");
    EXPECT_EQ(unauthorized["body"], R"({"message":"Unauthenticated."})");
    EXPECT_EQ(unauthorized["headers"]["X-Limit"], "5");
    EXPECT_EQ(unauthorized["headers"]["Content-Type"], "application/json");
    EXPECT_EQ(unauthorized["headers"]["Set-Cookie"], "a=1, b=2");
    EXPECT_FALSE(unauthorized.contains("ok"));

    const Json binary = resolved({{"url", panel.base() + "/binary"}});
    EXPECT_EQ(binary["status"], 200);
    EXPECT_EQ(binary["statusText"], "no error");
    EXPECT_EQ(binary["body"], "");
    EXPECT_TRUE(logged("native.http.done: " + panel.base() + "/binary 200 0b"));

    resolved({{"url", panel.base() + "/clusters"}});
    EXPECT_TRUE(logged("native.http.done: " + panel.base() + "/clusters 200 5b"));
    resolved({{"url", panel.base() + "/ascii"}});
    EXPECT_TRUE(logged("native.http.done: " + panel.base() + "/ascii 200 4b"));
}

TEST_F(HttpRelayTest, HeaderValuesAreSentAsTextAndLineBreaksNever) {
    panel.server().Get("/headers", answerNoContent);
    startPeers();
    resolved({{"url", panel.base() + "/headers"},
              {"headers",
               {{"X-Number", 5},
                {"X-Fraction", 1.5},
                {"X-Object", {{"a", 1}}},
                {"X-Flag", true},
                {"X-Text", "plain"},
                {"X-Split", "a\r\nX-Injected: 1"},
                {"Bad Name", "x"}}}});
    const auto seen = panel.seen().at(0);
    EXPECT_EQ(seen.values("X-Number"), std::vector<std::string>{"5"});
    EXPECT_EQ(seen.values("X-Fraction"), std::vector<std::string>{"1.5"});
    EXPECT_EQ(seen.values("X-Object"), std::vector<std::string>{R"({"a":1})"});
    EXPECT_EQ(seen.values("X-Flag"), std::vector<std::string>{"true"});
    EXPECT_EQ(seen.values("X-Text"), std::vector<std::string>{"plain"});
    EXPECT_TRUE(seen.values("X-Split").empty());
    EXPECT_TRUE(seen.values("X-Injected").empty());
    EXPECT_TRUE(seen.values("Bad Name").empty());
}

TEST_F(HttpRelayTest, OnlyUnreachableConfigurationDocumentsFallBackTo503) {
    panel.server().Get("/oss/missing.json", [](const auto&, auto& response) { response.status = 404; });
    startPeers();
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(lumox::testing::unusedPort());

    EXPECT_EQ(resolved({{"url", nowhere + "/oss/lumox-config.json"}}),
              (Json{{"status", 503}, {"statusText", "Service Unavailable"}, {"headers", {{"Content-Type", "text/plain"}}}, {"body", ""}}));

    const Outcome other = call(Json::array({{{"url", nowhere + "/api/v1/user/info"}}}));
    ASSERT_TRUE(other.error.has_value());
    EXPECT_EQ(other.error->domain, "NSURLErrorDomain");
    EXPECT_FALSE(other.error->description.empty());
    EXPECT_TRUE(loggedStartingWith("native.http.error: " + nowhere + "/api/v1/user/info "));

    // A configuration document that answers is passed on as it is.
    EXPECT_EQ(resolved({{"url", panel.base() + "/oss/missing.json"}})["status"], 404);
}

TEST(IsOSSConfigRequest, LooksForStorageWordsAnywhereInAnyCase) {
    EXPECT_TRUE(isOSSConfigRequest("https://lumox.oss-cn-hongkong.aliyuncs.com/config.json"));
    EXPECT_TRUE(isOSSConfigRequest("HTTPS://CDN.ALIYUNCS.COM/config.json"));
    EXPECT_TRUE(isOSSConfigRequest("https://example.com/boss/config.json"));
    EXPECT_FALSE(isOSSConfigRequest("https://panel.example.com/api/v1/guest/comm/config"));
}

TEST_F(HttpRelayTest, InvalidRequestsAreRejectedWithoutBeingLoggedOrSent) {
    startPeers();
    const Json invalid[] = {
        Json::array(),
        Json::object(),
        Json::array({5}),
        Json::array({Json::object()}),
        Json::array({{{"url", 5}}}),
        Json::array({{{"url", "not an address"}}}),
        Json::array({{{"url", "/api/v1/user/info"}}}),
        Json::array({{{"url", "file:///etc/passwd"}}}),
        Json::array({{{"url", "FILE://localhost/etc/passwd"}}}),
        Json::array({{{"url", "ftp://127.0.0.1:" + std::to_string(panel.port()) + "/"}}}),
        Json::array({{{"url", panel.base() + "/"}, {"method", "GET / HTTP/1.1\r\nHost: elsewhere\r\n\r\nGET"}}}),
    };
    for (const auto& args : invalid) {
        SCOPED_TRACE(args.dump());
        const Outcome outcome = call(args);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->domain, "NativeBridge");
        EXPECT_EQ(outcome.error->code, 3);
        EXPECT_EQ(outcome.error->description, "invalid request");
    }
    EXPECT_TRUE(logTexts().empty());
    EXPECT_TRUE(panel.seen().empty());
}

TEST_F(HttpRelayTest, RedirectsAreFollowedButNeverOutOfHttp) {
    panel.server().Get("/hop", [](const auto&, auto& response) { response.set_redirect("/landing"); });
    panel.server().Get("/landing", [](const auto&, auto& response) { response.set_content("landed", "text/plain"); });
    panel.server().Get("/to-file", [](const auto&, auto& response) { response.set_redirect("file:///etc/passwd"); });
    startPeers();

    EXPECT_EQ(resolved({{"url", panel.base() + "/hop"}})["body"], "landed");
    const Outcome toFile = call(Json::array({{{"url", panel.base() + "/to-file"}}}));
    ASSERT_TRUE(toFile.error.has_value()) << (toFile.value ? toFile.value->dump() : "");
    EXPECT_EQ(toFile.error->domain, "NSURLErrorDomain");
}

TEST_F(HttpRelayTest, TheControllerSecretGoesToTheControllerOnly) {
    core.server().Get("/version", answerNoContent);
    panel.server().Get("/version", answerNoContent);
    startPeers();
    const std::vector<std::string> withSecret{"Bearer " + secret.value()};

    resolved({{"url", core.base() + "/version"}, {"headers", {{"authorization", "Bearer page"}}}});
    resolved({{"url", "http://localhost:" + std::to_string(core.port()) + "/version"}});
    ASSERT_EQ(core.seen().size(), 2u);
    EXPECT_EQ(core.seen()[0].values("Authorization"), withSecret);
    EXPECT_EQ(core.seen()[1].values("Authorization"), withSecret);

    resolved({{"url", panel.base() + "/version"}, {"headers", {{"Authorization", "Bearer page"}}}});
    resolved({{"url", panel.base() + "/version"}});
    ASSERT_EQ(panel.seen().size(), 2u);
    EXPECT_EQ(panel.seen()[0].values("Authorization"), std::vector<std::string>{"Bearer page"});
    EXPECT_TRUE(panel.seen()[1].values("Authorization").empty());
}

TEST_F(HttpRelayTest, LoginAnswersAreRewrittenAndLoggedRedacted) {
    panel.server().Post("/api/v1/passport/auth/login", [](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("password") == "right") {
            response.set_content(
                R"({"status":"success","message":"\u64cd\u4f5c\u6210\u529f","data":{"token":"7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a","auth_data":"Bearer f4K9qL2mX7vR1tZ8wY3pN6sB0cH5dJ2gA9eU4iO78819adc7","is_admin":false},"error":null})",
                "application/json");
        } else {
            response.status = 400;
            response.set_content(R"({"status":"fail","message":"\u90ae\u7bb1\u6216\u5bc6\u7801\u9519\u8bef","data":null,"error":null})",
                                 "application/json");
        }
    });
    startPeers();
    const std::string url = panel.base() + "/api/v1/passport/auth/login";
    const Json form = {{"Content-Type", "application/x-www-form-urlencoded"}};

    const Json success = resolved({{"url", url + "?lang=zh-CN"}, {"method", "POST"}, {"headers", form}, {"body", "email=a%40b.c&password=right"}});
    const Json answer = Json::parse(success["body"].get<std::string>());
    EXPECT_EQ(answer["code"], 0);
    EXPECT_EQ(answer["token"], "7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a");
    EXPECT_EQ(answer["is_admin"], 0);
    EXPECT_TRUE(loggedStartingWith("native.login.response: {"));
    for (const auto& text : logTexts()) {
        EXPECT_EQ(text.find("7c1f0d3a9e8b"), std::string::npos) << text;
        EXPECT_EQ(text.find("f4K9qL2m"), std::string::npos) << text;
    }

    const Json failure = resolved({{"url", url}, {"method", "POST"}, {"headers", form}, {"body", "email=a%40b.c&password=wrong"}});
    EXPECT_EQ(failure["status"], 400);
    EXPECT_EQ(failure["body"], R"({"status":"fail","message":"\u90ae\u7bb1\u6216\u5bc6\u7801\u9519\u8bef","data":null,"error":null})");
}

TEST_F(HttpRelayTest, LoginAnswersNestedTooDeeplyPassThroughUnchanged) {
    const std::string deep = R"({"status":"success","data":{"token":"t","x":)" + std::string(30000, '[') +
                             std::string(30000, ']') + "}}";
    panel.server().Post("/api/v1/passport/auth/login", [&deep](const httplib::Request&, httplib::Response& response) {
        response.set_content(deep, "application/json");
    });
    startPeers();
    const Json answer = resolved({{"url", panel.base() + "/api/v1/passport/auth/login"}, {"method", "POST"}, {"body", "a=b"}});
    EXPECT_EQ(answer["status"], 200);
    EXPECT_TRUE(answer["body"] == deep);
    EXPECT_TRUE(loggedStartingWith("native.login.response: {\"status\""));
}

TEST_F(HttpRelayTest, APasswordInTheAddressNeverReachesTheLog) {
    panel.server().Get("/ok", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    startPeers();
    const std::string address = "http://me:hunter2@127.0.0.1:" + std::to_string(panel.port()) + "/ok";
    EXPECT_EQ(resolved({{"url", address}})["status"], 200);
    const std::string shown = "http://me:***@127.0.0.1:" + std::to_string(panel.port()) + "/ok";
    EXPECT_TRUE(logged("native.http.start: GET " + shown));
    EXPECT_TRUE(logged("native.http.done: " + shown + " 200 2b"));
    for (const auto& text : logTexts()) EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
}

TEST_F(HttpRelayTest, AnswersPastTheCapAreCutOffAndRefused) {
    // Past the 64 MiB cap: a plain body streamed by the server and a gzip
    // bomb (256 MiB of zeros in about 250 KB).
    lumox::testing::serveStreamedBody(panel.server(), "/huge", (64u << 20) + (16u << 20));
    lumox::testing::serveGzipBomb(panel.server(), "/bomb", 256u << 20);
    lumox::testing::serveStreamedBody(panel.server(), "/fits", 1u << 20);
    startPeers();
    for (const char* path : {"/huge", "/bomb"}) {
        const Outcome outcome = call(Json::array({{{"url", panel.base() + path}}}));
        ASSERT_TRUE(outcome.error.has_value()) << path;
        EXPECT_EQ(outcome.error->description, "response too large") << path;
        EXPECT_TRUE(logged("native.http.error: " + panel.base() + path + " response too large")) << path;
    }
    EXPECT_EQ(resolved({{"url", panel.base() + "/fits"}})["body"].get_ref<const std::string&>().size(), 1u << 20);
    // The body never grows past the cap (plus the string's spare room).
    RecordProperty("peak_rss_mib", std::to_string(lumox::testing::peakResidentBytes() >> 20));
}

TEST(HttpStatusText, MirrorsThePlatformsPhrases) {
    const std::pair<long, const char*> cases[] = {
        {200, "no error"},        {201, "created"},          {204, "no content"},          {302, "found"},
        {307, "temporarily redirected"}, {308, "redirected"}, {401, "unauthorized"},       {404, "not found"},
        {408, "request timed out"}, {422, "client error"},   {429, "client error"},        {500, "internal server error"},
        {501, "unimplemented"},   {503, "service unavailable"}, {504, "gateway timed out"}, {102, "informational"},
        {226, "success"},         {599, "server error"},     {0, "server error"},          {600, "server error"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(httpStatusText(status), text) << status;
}

}  // namespace
}  // namespace lumox

// The stand-in service panel, run as the real program and asked over HTTP.
#include "support/standin_panel_process.hpp"
#include "support/standin_panel_reference.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <re2/re2.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace lumox {
namespace {

using testing::StandinPanelProcess;
namespace reference = testing::panel_reference;

// The token in the subscription address, unrelated to the session token that login gives. A
// freshly started panel must know this exact value; resetSecurity replaces it.
constexpr const char* kSubscribeToken = "7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a";
// The demo user's secret at start. Each proxy in the subscription must carry it, as its uuid or as
// its password.
constexpr const char* kUserUuid = "3f2a9c1e-5b7d-4e8a-9c6f-1d2e3f4a5b6c";
// As the page's ticket screen sends its forms: no space before the charset.
constexpr const char* kFormType = "Content-Type: application/x-www-form-urlencoded;charset=UTF-8";
constexpr const char* kJsonType = "Content-Type: application/json";
constexpr const char* kNotLoggedIn =
    R"({"status":"fail","message":"\u672a\u767b\u5f55\u6216\u767b\u9646\u5df2\u8fc7\u671f","data":null,"error":null})";
// Unlike the fail bodies, this one has a message and nothing else. It serves both the forced
// subscription failure and a request for an unknown ticket.
constexpr const char* kServerError =
    R"({"message":"\u9047\u5230\u4e86\u4e9b\u95ee\u9898\uff0c\u6211\u4eec\u6b63\u5728\u8fdb\u884c\u5904\u7406"})";

std::string failBody(const std::string& escapedMessage) {
    return R"({"status":"fail","message":")" + escapedMessage + R"(","data":null,"error":null})";
}

struct Answer {
    long status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    // An absent header reads as "", the same as an empty one. The lookup is exact, so ask for
    // "date" and not "Date".
    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? "" : found->second;
    }
};

// libcurl may deliver a body in several pieces without a terminating zero, hence the append by
// length. Returning anything but the byte count would make it abort the transfer.
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// libcurl calls this once per header line, the status line and the closing blank line included;
// those two have no colon and are passed over. When a name repeats, the last value wins.
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* target) {
    const std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // The cast matters because tolower is undefined for negative values, which a plain char
        // can hold.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // For "Date: x\r\n" the colon is at 4, start at 6 and end at 6, which gives "x". For
        // "Date:\r\n" start lands on the "\r" at 5 and end on the colon at 4; end < start then
        // gives an empty value.
        const auto start = line.find_first_not_of(' ', colon + 1);
        const auto end = line.find_last_not_of("\r\n");
        (*static_cast<std::map<std::string, std::string>*>(target))[name] =
            start == std::string::npos || end < start ? "" : line.substr(start, end - start + 1);
    }
    return size * count;
}

// Makes one blocking request on a handle of its own, so several threads may call it at once. Any
// HTTP status is a normal answer; only a transfer that fails throws. An absent body differs from
// an empty one: the empty string still sends a form of length 0.
Answer send(const std::string& method, const std::string& url, const std::vector<std::string>& headers = {},
            const std::optional<std::string>& body = std::nullopt) {
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("no curl handle");
    curl_slist* headerList = nullptr;
    // curl_slist_append copies the text and returns the list's head, so the list starts as null
    // and the strings need not outlive the call.
    for (const std::string& header : headers) headerList = curl_slist_append(headerList, header.c_str());
    Answer answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // "*" turns proxies off for every host, so a proxy set in the environment cannot catch
    // requests meant for the local panel.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // CUSTOMREQUEST changes only the word sent. Without NOBODY libcurl would wait for a body that
    // an answer to HEAD never has.
    if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (body) {
        // libcurl keeps this pointer without copying the text; `body` belongs to the caller and
        // outlives the transfer. The explicit size keeps the length from being taken from the
        // first zero byte.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
    // The result is only looked at after the list and the handle are freed, so a failed transfer
    // releases them too. The list has to live until the transfer has ended.
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(headerList);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) throw std::runtime_error(std::string("request failed: ") + curl_easy_strerror(result));
    return answer;
}

Answer get(const std::string& url, const std::vector<std::string>& headers = {}) {
    return send("GET", url, headers);
}

// The form must arrive already percent-encoded; `escaped` does that for single values. The headers
// are taken by value because the content type is added to them.
Answer postForm(const std::string& url, const std::string& form, std::vector<std::string> headers = {}) {
    headers.push_back(kFormType);
    return send("POST", url, headers, form);
}

// Percent-encodes everything but letters, digits and "-._~", byte by byte: "a b&c" becomes
// "a%20b%26c". The buffer belongs to libcurl, so it is copied and then given back through
// curl_free.
std::string escaped(const std::string& text) {
    char* encoded = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    std::string result = encoded;
    curl_free(encoded);
    return result;
}

// `text` with every `from` replaced; a `from` that does not occur is a
// failure, so that a comparison never passes by replacing nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    std::size_t position = text.find(from);
    if (position == std::string::npos) ADD_FAILURE() << "\"" << from << "\" not in the expected text";
    while (position != std::string::npos) {
        text.replace(position, from.size(), to);
        // The search goes on behind the inserted text, so a replacement that contains `from` is
        // not replaced again and the loop ends.
        position = text.find(from, position + to.size());
    }
    return text;
}

// The panel writes "/" as "\/" in its JSON.
std::string slashEscaped(const std::string& text) {
    std::string result;
    for (char c : text) result += c == '/' ? std::string("\\/") : std::string(1, c);
    return result;
}

// Logs the demo account in and gives the answer's auth_data ("Bearer ...").
std::string login(const StandinPanelProcess& panel) {
    // Every call opens another session, so a test that depends on session numbers must count its
    // logins.
    const Answer answer =
        postForm(panel.url("/api/v1/passport/auth/login"), "email=alice%40example.com&password=lumox-demo");
    if (answer.status != 200) throw std::runtime_error("login failed: " + answer.body);
    return nlohmann::json::parse(answer.body)["data"]["auth_data"].get<std::string>();
}

// Listening TCP sockets on 127.0.0.1 that never accept: the kernel completes
// connections to them, which is all a node's reachability check needs.
class LocalListeners {
public:
    // The address is zero-initialised and its port left at 0, which lets the kernel choose a free
    // one; getsockname then reads back which it was. Tests running side by side therefore do not
    // fight over ports.
    explicit LocalListeners(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            // The chain stops at the first failing call, and the order is fixed: a socket must be
            // bound before it listens. Connections nobody accepts wait in the backlog, here 16
            // long.
            if (descriptor < 0 || bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                listen(descriptor, 16) != 0 ||
                getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
                throw std::runtime_error("cannot listen on 127.0.0.1");
            descriptors_.push_back(descriptor);
            // The kernel gives the port in network byte order.
            ports_.push_back(ntohs(address.sin_port));
        }
    }
    // The ports answer only as long as this object lives. Tests declare it before the panel, so it
    // is destroyed after it.
    ~LocalListeners() {
        for (int descriptor : descriptors_) close(descriptor);
    }

    const std::vector<std::uint16_t>& ports() const { return ports_; }

    // Gives one option pair per listener, in port order: ports 40001 and 40002 become --node-port
    // 40001 --node-port 40002. The tests rely on that order to match nodes with ports.
    std::vector<std::string> nodeOptions() const {
        std::vector<std::string> options;
        for (std::uint16_t port : ports_) options.insert(options.end(), {"--node-port", std::to_string(port)});
        return options;
    }

private:
    std::vector<int> descriptors_;
    std::vector<std::uint16_t> ports_;
};

// True once the TCP handshake is done; nothing is sent. inet_pton takes numeric IPv4 addresses
// only, so a host name gives false without a connection attempt.
bool connects(const std::string& host, std::uint16_t port) {
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const bool ok = inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1 &&
                    connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(descriptor);
    return ok;
}

// Reads both shapes in the document: the top-level lists hold maps with a name, while a group's
// member list holds the names themselves.
std::vector<std::string> namesOf(const YAML::Node& sequence) {
    std::vector<std::string> names;
    for (const YAML::Node& item : sequence)
        names.push_back(item.IsMap() ? item["name"].as<std::string>() : item.as<std::string>());
    return names;
}

// Carries the start token, so after resetSecurity this path is refused.
std::string subscribePath() {
    return std::string("/api/v1/client/subscribe?token=") + kSubscribeToken + "&flag=clash.meta";
}

// Refusals come first, then two logins on the same process. Only one refusal is a wrong password
// for the demo address, well below the five that lock it, so the later logins still work.
TEST(StandinPanel, LoginAnswersAsThePanelDoes) {
    StandinPanelProcess panel;
    const std::string loginUrl = panel.url("/api/v1/passport/auth/login");
    struct Refusal {
        const char* label;
        const char* contentType;
        std::string body;
        long status;
        std::string expected;
    };
    // Two kinds of refusal: 400 when the form is well formed but does not match an account, 422
    // when the fields themselves fail the checks. A wrong password and an unknown address get the
    // same body.
    const std::vector<Refusal> refusals = {
        {"wrong password", kFormType, "email=alice%40example.com&password=not-the-password", 400,
         std::string(reference::kLoginFail)},
        {"unknown address", kFormType, "email=bob%40example.com&password=lumox-demo", 400,
         std::string(reference::kLoginFail)},
        {"bad address, short password", kFormType, "email=alice&password=short", 422,
         std::string(reference::kLoginInvalid)},
        {"the same as JSON", kJsonType, R"({"email":"alice@","password":"short"})", 422,
         std::string(reference::kLoginInvalid)},
        {"no fields", kFormType, "", 422,
         R"json({"message":"\u90ae\u7bb1\u4e0d\u80fd\u4e3a\u7a7a (and 1 more error)","errors":{"email":["\u90ae\u7bb1\u4e0d\u80fd\u4e3a\u7a7a"],"password":["\u5bc6\u7801\u4e0d\u80fd\u4e3a\u7a7a"]}})json"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.label);
        const Answer answer = send("POST", loginUrl, {refusal.contentType}, refusal.body);
        EXPECT_EQ(answer.status, refusal.status);
        EXPECT_EQ(answer.body, refusal.expected);
    }

    // Address case and surrounding spaces do not matter; each login is a new session.
    std::set<std::string> sessions;
    for (const auto& [contentType, body] : std::vector<std::pair<const char*, std::string>>{
             {kFormType, "email=Alice%40Example.com&password=lumox-demo"},
             {kJsonType, R"({"email":" alice@example.com ","password":"lumox-demo"})"}}) {
        SCOPED_TRACE(body);
        const Answer answer = send("POST", loginUrl, {contentType}, body);
        ASSERT_EQ(answer.status, 200) << answer.body;
        const std::string authData = nlohmann::json::parse(answer.body)["data"]["auth_data"].get<std::string>();
        // The token is 40 letters or digits followed by 8 hexadecimal digits, 48 characters after
        // the scheme.
        EXPECT_TRUE(RE2::FullMatch(authData, "Bearer [A-Za-z0-9]{40}[0-9a-f]{8}")) << authData;
        // The example body has a fixed token. Putting the real one in its place leaves every other
        // byte to be compared as it is.
        EXPECT_EQ(answer.body, replaced(std::string(reference::kLoginSuccess),
                                        "Bearer f4K9qL2mX7vR1tZ8wY3pN6sB0cH5dJ2gA9eU4iO78819adc7", authData));
        sessions.insert(authData);
    }
    // A set drops duplicates, so a size of 2 means that the two logins gave different tokens.
    EXPECT_EQ(sessions.size(), 2u);
    EXPECT_EQ(panel.stop(), 0);
}

// Needs a fresh process, because the count of failures lives in the panel and ends by locking the
// demo account.
TEST(StandinPanel, FiveWrongPasswordsLockTheAddress) {
    StandinPanelProcess panel;
    const std::string loginUrl = panel.url("/api/v1/passport/auth/login");
    // The fifth failure is still answered with 400; the lock shows from the sixth attempt on.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        const Answer answer = postForm(loginUrl, "email=alice%40example.com&password=wrong-password");
        EXPECT_EQ(answer.status, 400) << "attempt " << attempt;
    }
    const std::string locked =
        failBody(R"(\u5bc6\u7801\u9519\u8bef\u6b21\u6570\u8fc7\u591a\uff0c\u8bf7 60 \u5206\u949f\u540e\u518d\u8bd5)");
    // The second password is the right one. Its 429 shows that the lock is checked before the
    // password is.
    for (const char* password : {"wrong-password", "lumox-demo"}) {
        const Answer answer = postForm(loginUrl, std::string("email=alice%40example.com&password=") + password);
        EXPECT_EQ(answer.status, 429) << password;
        EXPECT_EQ(answer.body, locked) << password;
    }
    // Failures for an address without an account are not counted.
    for (int attempt = 1; attempt <= 6; ++attempt)
        EXPECT_EQ(postForm(loginUrl, "email=bob%40example.com&password=wrong-password").body, reference::kLoginFail);
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanel, UserRoutesTakeTheSessionOnlyFromTheBearerHeader) {
    StandinPanelProcess panel;
    const std::string authData = login(panel);  // the panel's first session: number 1
    // Drops "Bearer ", seven characters, and leaves the bare token.
    const std::string token = authData.substr(7);
    struct Form {
        const char* label;
        std::string query;
        std::vector<std::string> headers;
    };
    // The numbered form works because the login above was the first on this process; another login
    // before it would shift the number.
    const std::vector<Form> accepted = {
        {"auth_data as login gave it", "", {"Authorization: " + authData}},
        {"lower-case header and scheme", "", {"authorization: bearer " + token}},
        {"numbered token", "", {"Authorization: Bearer 1|" + token}},
        {"the last Bearer of the header, up to a comma", "", {"Authorization: Basic eA==, Bearer " + token + ",x"}},
        // The guard never reads an auth_data input.
        {"a wrong auth_data beside a right header", "?auth_data=wrong", {"Authorization: " + authData}},
    };
    for (const Form& form : accepted) {
        SCOPED_TRACE(form.label);
        const Answer answer = get(panel.url("/api/v1/user/info" + form.query), form.headers);
        EXPECT_EQ(answer.status, 200) << answer.body;
    }
    // The credential is right but stands in the form body, which is not read either. It is escaped
    // because it contains a space.
    EXPECT_EQ(postForm(panel.url("/api/v1/user/ticket/close"), "id=7&auth_data=" + escaped(authData)).body,
              reference::kUnauthenticated);

    // The made-up token has the real length of 48, so it is refused as unknown and not for its
    // shape. With the number 2 the token is genuine, but the number in front of it is not its own.
    const std::vector<Form> refused = {
        {"no credential", "", {}},
        {"unknown token", "", {"Authorization: Bearer " + std::string(48, 'a')}},
        {"the subscription token", "", {std::string("Authorization: Bearer ") + kSubscribeToken}},
        {"another session's number", "", {"Authorization: Bearer 2|" + token}},
        {"bare token", "", {"Authorization: " + token}},
        {"auth_data in the query", "?auth_data=" + escaped(authData), {}},
        {"auth_data as a header of its own", "", {"auth_data: " + authData}},
    };
    // Seven forms against three routes make 21 requests, each expecting the same status and body.
    for (const Form& form : refused) {
        for (const char* path : {"/api/v1/user/info", "/api/v1/user/getSubscribe", "/api/v1/user/ticket/fetch"}) {
            SCOPED_TRACE(std::string(form.label) + " " + path);
            const Answer answer = get(panel.url(path + form.query), form.headers);
            EXPECT_EQ(answer.status, 403);
            EXPECT_EQ(answer.body, reference::kUnauthenticated);
        }
    }
    EXPECT_EQ(postForm(panel.url("/api/v1/user/ticket/save"), "subject=a&level=0&message=b").body,
              reference::kUnauthenticated);
    EXPECT_EQ(panel.stop(), 0);
}

// The reference bodies contain fixed times. The test reads the moving values from the answer,
// checks that they are plausible, puts them into the reference text and then compares the whole
// bodies byte for byte.
TEST(StandinPanel, AccountAnswersMatchThePanelsExamples) {
    StandinPanelProcess panel;
    // Taken before the login, so that last_login_at cannot be smaller.
    const std::int64_t before = std::time(nullptr);
    const std::vector<std::string> auth = {"Authorization: " + login(panel)};

    const Answer info = get(panel.url("/api/v1/user/info"), auth);
    const auto user = nlohmann::json::parse(info.body)["data"];
    const auto lastLogin = user["last_login_at"].get<std::int64_t>();
    const auto expiry = user["expired_at"].get<std::int64_t>();
    EXPECT_GE(lastLogin, before);  // the login just made
    // The demo account must have more than 364 days left, counted from just before the login.
    EXPECT_GT(expiry, before + 364 * 86400);
    std::string expected = replaced(std::string(reference::kUserInfo), "\"last_login_at\":1765872000",
                                    "\"last_login_at\":" + std::to_string(lastLogin));
    EXPECT_EQ(info.body, replaced(expected, "\"expired_at\":1798732799", "\"expired_at\":" + std::to_string(expiry)));

    const Answer subscribe = get(panel.url("/api/v1/user/getSubscribe"), auth);
    const auto data = nlohmann::json::parse(subscribe.body)["data"];
    const auto nextReset = data["next_reset_at"].get<std::int64_t>();
    const auto resetDay = data["reset_day"].get<std::int64_t>();
    EXPECT_GT(nextReset, before);
    EXPECT_GE(resetDay, 1);
    EXPECT_LE(resetDay, 31);
    // The expiry comes from user/info, so this comparison also requires both routes to give the
    // same one.
    expected = replaced(std::string(reference::kGetSubscribe), "\"expired_at\":1798732799",
                        "\"expired_at\":" + std::to_string(expiry));
    expected = replaced(expected, "\"next_reset_at\":1766851200", "\"next_reset_at\":" + std::to_string(nextReset));
    expected = replaced(expected, "\"reset_day\":12", "\"reset_day\":" + std::to_string(resetDay));
    // The short link points back at the panel that answered.
    expected = replaced(expected, R"(https:\/\/sub.example.com\/s\/)", slashEscaped(panel.url("/s/")));
    // The demo plan lists its features as JSON and has no capacity limit.
    expected = replaced(
        expected,
        R"("content":"<p>\u6bcf\u6708 200GB \u6d41\u91cf<\/p>\n<ul><li>IPLC \u4e13\u7ebf<\/li><li>\u6d41\u5a92\u4f53\u89e3\u9501<\/li><\/ul>")",
        R"("content":"[{\"feature\":\"\u6bcf\u6708 200GB \u6d41\u91cf\",\"support\":true},{\"feature\":\"IPLC \u4e13\u7ebf\",\"support\":true},{\"feature\":\"\u6d41\u5a92\u4f53\u89e3\u9501\",\"support\":true},{\"feature\":\"\u6e38\u620f\u52a0\u901f\",\"support\":false}]")");
    expected = replaced(expected, R"("capacity_limit":0)", R"("capacity_limit":null)");
    EXPECT_EQ(subscribe.body, expected);
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanel, SubscriptionIsTheClashMetaDocumentOfTheGivenNodes) {
    // Seven listeners make seven nodes, one for each protocol the panel offers. Together with
    // three info entries that gives the ten proxies expected below.
    const LocalListeners listeners(7);
    // Setting the expiry here makes the expire figure in the header predictable.
    const std::int64_t expiry = std::time(nullptr) + 30 * 86400;
    std::vector<std::string> options = listeners.nodeOptions();
    options.insert(options.end(), {"--expired-at", std::to_string(expiry)});
    StandinPanelProcess panel(options);

    const Answer download = get(panel.url(subscribePath()), {"User-Agent: clash.meta"});
    ASSERT_EQ(download.status, 200) << download.body;
    // The figures are bytes: the total of 214748364800 is 200 * 1024^3, the plan's 200 GB.
    const std::map<std::string, std::string> headers = {
        {"content-type", "text/yaml; charset=UTF-8"},
        {"subscription-userinfo",
         "upload=2684354560; download=10898873794; total=214748364800; expire=" + std::to_string(expiry)},
        {"profile-update-interval", "24"},
        {"content-disposition", "attachment;filename*=UTF-8''XBoard"},
        {"cache-control", "no-cache, private"},
    };
    for (const auto& [name, value] : headers) EXPECT_EQ(download.header(name), value) << name;

    // Every proxy and group is one flow map on one line, indented by four.
    std::istringstream lines(download.body);
    std::string line, section;
    std::size_t entryLines = 0;
    while (std::getline(lines, line)) {
        // A line without indentation is a top-level key and becomes the current section; only
        // indented lines under the two lists are held to the one-line form.
        if (!line.empty() && line[0] != ' ')
            section = line;
        else if (section == "proxies:" || section == "proxy-groups:") {
            EXPECT_TRUE(RE2::FullMatch(line, R"(    - \{ .+ \})")) << line;
            ++entryLines;
        }
    }

    const YAML::Node document = YAML::Load(download.body);
    const YAML::Node proxies = document["proxies"];
    const YAML::Node groups = document["proxy-groups"];
    ASSERT_EQ(proxies.size(), 10u);
    ASSERT_EQ(groups.size(), 3u);
    // 10 proxies and 3 groups make 13 lines. The parser's count equalling the line count shows
    // that no entry is spread over several lines.
    EXPECT_EQ(entryLines, proxies.size() + groups.size());

    const std::vector<std::string> names = namesOf(proxies);
    // Total minus upload and download: 214748364800 - 2684354560 - 10898873794 = 201165136446
    // bytes, which divided by 1024^3 is 187.35.
    EXPECT_EQ(names[0], "剩余流量：187.35 GB");
    EXPECT_TRUE(RE2::FullMatch(names[1], "距离下次重置剩余：[0-9]+ 天")) << names[1];
    EXPECT_TRUE(RE2::FullMatch(names[2], "套餐到期：[0-9]{4}-[0-9]{2}-[0-9]{2}")) << names[2];
    // This name holds a comma. Inside a flow map an unquoted one would end the value, so reading
    // the full name back shows that it was quoted.
    EXPECT_EQ(names[4], "\U0001F1EF\U0001F1F5 日本 02, 大阪");
    const std::vector<std::string> types = {"vless",     "vless", "vless", "vless", "anytls",
                                            "hysteria2", "tuic",  "ss",    "vmess", "trojan"};
    // Entries 0 to 2 use the first listener's port and entry i from 3 on uses port i - 3, so the
    // last, 9, has port 6.
    for (std::size_t i = 0; i < proxies.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const YAML::Node proxy = proxies[i];
        EXPECT_EQ(proxy["type"].as<std::string>(), types[i]);
        // The info entries copy the first node.
        const std::uint16_t port = listeners.ports()[i < 3 ? 0 : i - 3];
        EXPECT_EQ(proxy["server"].as<std::string>(), "127.0.0.1");
        EXPECT_EQ(proxy["port"].as<std::uint16_t>(), port);
        EXPECT_TRUE(connects(proxy["server"].as<std::string>(), proxy["port"].as<std::uint16_t>()));
        // Protocols with a uuid field keep the secret there, the others in password; either way it
        // is the user's UUID.
        EXPECT_EQ(proxy[proxy["uuid"] ? "uuid" : "password"].as<std::string>(), kUserUuid);
    }
    // The first real node, after the three info entries. Its REALITY key and short id are only
    // required to be present, not to have a given value.
    const YAML::Node vless = proxies[3];
    EXPECT_TRUE(vless["tls"].as<bool>());
    EXPECT_EQ(vless["flow"].as<std::string>(), "xtls-rprx-vision");
    EXPECT_FALSE(vless["reality-opts"]["public-key"].as<std::string>().empty());
    EXPECT_FALSE(vless["reality-opts"]["short-id"].as<std::string>().empty());

    // The main group offers the two automatic groups first and then every proxy, info entries
    // included; the automatic groups hold the proxies alone.
    std::vector<std::string> mainMembers = {"自动选择", "故障转移"};
    mainMembers.insert(mainMembers.end(), names.begin(), names.end());
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> expectedGroups = {
        {"XBoard", "select", mainMembers}, {"自动选择", "url-test", names}, {"故障转移", "fallback", names}};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& [name, type, members] = expectedGroups[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(groups[i]["name"].as<std::string>(), name);
        EXPECT_EQ(groups[i]["type"].as<std::string>(), type);
        EXPECT_EQ(namesOf(groups[i]["proxies"]), members);
        // The url is the address that url-test and fallback groups probe. A select group leaves
        // the choice to the user and has none; a missing YAML member converts to false.
        EXPECT_EQ(static_cast<bool>(groups[i]["url"]), type != "select");
    }

    const auto rules = document["rules"].as<std::vector<std::string>>();
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(rules.front(), "DOMAIN,127.0.0.1:" + std::to_string(panel.port()) + ",DIRECT");
    // Rules are tried from the top and MATCH takes everything, so a rule placed after it would
    // never be reached.
    EXPECT_EQ(rules.back(), "MATCH,XBoard");

    // The short link serves the same download.
    const Answer shortLink = get(panel.url(std::string("/s/") + kSubscribeToken));
    EXPECT_EQ(shortLink.status, 200);
    EXPECT_EQ(shortLink.header("subscription-userinfo"), download.header("subscription-userinfo"));
    // The short link was asked without a flag or a User-Agent, so equal bodies show that the
    // format does not depend on them here.
    EXPECT_EQ(shortLink.body, download.body);
    EXPECT_EQ(panel.stop(), 0);
}

// Each block starts a panel of its own, because nodes are fixed by the options at start.
TEST(StandinPanel, NodesFollowTheOptions) {
    {
        // Without node options every node points at the panel itself.
        StandinPanelProcess panel;
        const YAML::Node proxies = YAML::Load(get(panel.url(subscribePath())).body)["proxies"];
        ASSERT_EQ(proxies.size(), 10u);
        std::set<std::string> types;
        for (const YAML::Node& proxy : proxies) {
            EXPECT_EQ(proxy["port"].as<std::uint16_t>(), panel.port());
            types.insert(proxy["type"].as<std::string>());
        }
        EXPECT_EQ(types, (std::set<std::string>{"vless", "anytls", "hysteria2", "tuic", "ss", "vmess", "trojan"}));
        EXPECT_EQ(panel.stop(), 0);
    }
    {
        const LocalListeners listeners(2);
        // --node gives a name and an address parted by "=", --node-port only a port. The name
        // contains a colon and a space, which YAML would misread unless the panel quotes it.
        StandinPanelProcess panel({"--node", "Edge: 东京=127.0.0.1:" + std::to_string(listeners.ports()[0]),
                                   "--node-port", std::to_string(listeners.ports()[1])});
        const YAML::Node proxies = YAML::Load(get(panel.url(subscribePath())).body)["proxies"];
        // Three info entries and two nodes; the first node is therefore at index 3.
        ASSERT_EQ(proxies.size(), 5u);
        EXPECT_EQ(proxies[3]["name"].as<std::string>(), "Edge: 东京");
        EXPECT_EQ(proxies[3]["port"].as<std::uint16_t>(), listeners.ports()[0]);
        // The type follows from the node's position: the second node is anytls here as it is among
        // the seven above.
        EXPECT_EQ(proxies[4]["type"].as<std::string>(), "anytls");
        EXPECT_EQ(proxies[4]["port"].as<std::uint16_t>(), listeners.ports()[1]);
        EXPECT_EQ(panel.stop(), 0);
    }
    // A node may not take a group's name: the panel refuses to start.
    EXPECT_THROW(StandinPanelProcess({"--node", "XBoard=127.0.0.1:1"}), std::runtime_error);
    // The main group takes the site's name, so with another --app-name a different node name is
    // refused.
    EXPECT_THROW(StandinPanelProcess({"--app-name", "星河云", "--node", "星河云=127.0.0.1:1"}), std::runtime_error);
}

// Some cases change the account, others force a failure or only spoil the address. The options
// apply at start, so each case runs its own process.
TEST(StandinPanel, SubscriptionRefusalsAndFailureModes) {
    struct Case {
        const char* label;
        std::vector<std::string> options;
        std::string path;
        long status;
        std::string body;
    };
    const std::string tokenPath = std::string("/s/") + kSubscribeToken;
    // The never-expiring case is paired with the forced empty answer. The account gets its 200
    // instead of the 403 of an unusable one, and no full document has to be written out for
    // comparison.
    const std::vector<Case> cases = {
        {"no token", {}, "/api/v1/client/subscribe?flag=clash.meta", 403, failBody("token is null")},
        {"unknown token", {}, "/api/v1/client/subscribe?token=0123&flag=clash.meta", 403, failBody("token is error")},
        {"short link with more path",
         {},
         tokenPath + "/more",
         404,
         R"({"message":"The route s\/)" + std::string(kSubscribeToken) + R"(\/more could not be found."})"},
        // An unusable user gets an empty 403.
        {"expired account", {"--expired-at", "1"}, subscribePath(), 403, ""},
        {"expiry 0", {"--expired-at", "0"}, tokenPath, 403, ""},
        {"banned account", {"--banned"}, subscribePath(), 403, ""},
        {"no plan, so no traffic", {"--no-plan"}, subscribePath(), 403, ""},
        {"never expires", {"--never-expires", "--fail-subscribe", "empty"}, subscribePath(), 200, ""},
        {"--fail-subscribe 404",
         {"--fail-subscribe", "404"},
         subscribePath(),
         404,
         R"({"message":"The route api\/v1\/client\/subscribe could not be found."})"},
        {"--fail-subscribe 500", {"--fail-subscribe", "500"}, tokenPath, 500, kServerError},
        {"--fail-subscribe empty", {"--fail-subscribe", "empty"}, subscribePath(), 200, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        StandinPanelProcess panel(test.options);
        const Answer answer = get(panel.url(test.path), {"User-Agent: clash.meta"});
        EXPECT_EQ(answer.status, test.status);
        EXPECT_EQ(answer.body, test.body);
        EXPECT_EQ(panel.stop(), 0);
    }
}

TEST(StandinPanel, MainGroupIsNamedAfterTheSite) {
    // The third value is the name as the download header carries it: UTF-8 bytes percent-encoded,
    // a space as %20 and not as "+".
    const std::vector<std::tuple<std::vector<std::string>, std::string, std::string>> cases = {
        {{}, "XBoard", "XBoard"},
        {{"--app-name", "星河云 Cloud"}, "星河云 Cloud", "%E6%98%9F%E6%B2%B3%E4%BA%91%20Cloud"},
    };
    for (const auto& [options, name, fileName] : cases) {
        SCOPED_TRACE(name);
        StandinPanelProcess panel(options);
        const Answer download = get(panel.url(subscribePath()));
        EXPECT_EQ(download.header("content-disposition"), "attachment;filename*=UTF-8''" + fileName);
        const YAML::Node document = YAML::Load(download.body);
        EXPECT_EQ(document["proxy-groups"][0]["name"].as<std::string>(), name);
        EXPECT_EQ(document["proxy-groups"][0]["type"].as<std::string>(), "select");
        const auto rules = document["rules"].as<std::vector<std::string>>();
        // The last rule refers to the main group by name, so a renamed group has to change here as
        // well.
        EXPECT_EQ(rules.back(), "MATCH," + name);
        EXPECT_EQ(panel.stop(), 0);
    }
}

TEST(StandinPanel, AccountKindsAnswerAsThePanelDoes) {
    // An empty expiredAt means that the case makes no statement about the expiry and the check is
    // left out.
    struct Case {
        const char* label;
        std::vector<std::string> options;
        bool withPlan;
        std::string expiredAt;  // as getSubscribe and user/info write it
        bool resets;            // next_reset_at and reset_day given
        long subscribeStatus;
        std::string userinfoExpire;
    };
    // Null and 0 are opposites here: no expiry at all keeps the subscription working, while an
    // expiry of 0 counts as long past and is refused with 403.
    const std::vector<Case> cases = {
        {"never expires", {"--never-expires"}, true, "null", true, 200, ""},
        {"expiry 0: unusable", {"--expired-at", "0"}, true, "0", false, 403, ""},
        {"expired", {"--expired-at", "1000"}, true, "1000", false, 403, ""},
        {"no plan", {"--no-plan"}, false, "", false, 403, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        StandinPanelProcess panel(test.options);
        const std::vector<std::string> auth = {"Authorization: " + login(panel)};
        const auto subscribe = nlohmann::json::parse(get(panel.url("/api/v1/user/getSubscribe"), auth).body)["data"];
        const auto info = nlohmann::json::parse(get(panel.url("/api/v1/user/info"), auth).body)["data"];
        EXPECT_EQ(subscribe.contains("plan"), test.withPlan);
        EXPECT_EQ(subscribe["plan_id"].is_null(), !test.withPlan);
        EXPECT_EQ(info["plan_id"].is_null(), !test.withPlan);
        if (!test.expiredAt.empty()) {
            // dump() gives the JSON text, so one string field can ask for the word null as well as
            // for a number.
            EXPECT_EQ(subscribe["expired_at"].dump(), test.expiredAt);
            EXPECT_EQ(info["expired_at"].dump(), test.expiredAt);
        }
        EXPECT_EQ(subscribe["reset_day"].is_null(), !test.resets);
        if (!test.withPlan) {
            EXPECT_TRUE(subscribe["next_reset_at"].is_null());
        }
        // The link is given to every kind of account, even where following it is refused.
        EXPECT_EQ(subscribe["subscribe_url"], panel.url(std::string("/s/") + kSubscribeToken));

        const Answer download = get(panel.url(subscribePath()));
        EXPECT_EQ(download.status, test.subscribeStatus);
        if (download.status == 200) {
            // For an account without expiry the header ends right after "expire=", so the expected
            // tail is that text with nothing behind it.
            EXPECT_TRUE(download.header("subscription-userinfo").ends_with("; expire=" + test.userinfoExpire))
                << download.header("subscription-userinfo");
        } else {
            EXPECT_EQ(download.body, "");
        }
        EXPECT_EQ(panel.stop(), 0);
    }
    // A never-expiring account's info entry says so.
    StandinPanelProcess panel({"--never-expires"});
    EXPECT_EQ(namesOf(YAML::Load(get(panel.url(subscribePath())).body)["proxies"])[2], "套餐到期：长期有效");
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanel, ResetSecurityGivesANewLinkAndRetiresTheOldToken) {
    StandinPanelProcess panel;
    const std::vector<std::string> auth = {"Authorization: " + login(panel)};
    const Answer reset = get(panel.url("/api/v1/user/resetSecurity"), auth);
    ASSERT_EQ(reset.status, 200) << reset.body;
    const std::string link = nlohmann::json::parse(reset.body)["data"].get<std::string>();
    std::string newToken;
    // QuoteMeta makes the dots of the panel's address match only dots. The parentheses capture the
    // 32 hexadecimal digits of the token into newToken.
    ASSERT_TRUE(RE2::FullMatch(link, RE2::QuoteMeta(panel.url("/s/")) + "([0-9a-f]{32})", &newToken)) << link;
    EXPECT_NE(newToken, kSubscribeToken);

    const auto subscribe = nlohmann::json::parse(get(panel.url("/api/v1/user/getSubscribe"), auth).body)["data"];
    EXPECT_EQ(subscribe["token"], newToken);
    EXPECT_EQ(subscribe["subscribe_url"], link);
    const std::string uuid = subscribe["uuid"].get<std::string>();
    // The form of a random, version 4 UUID: the third group starts with 4, the fourth with 8, 9, a
    // or b.
    EXPECT_TRUE(RE2::FullMatch(uuid, "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")) << uuid;
    EXPECT_NE(uuid, kUserUuid);
    // The session outlives the reset.
    EXPECT_EQ(get(panel.url("/api/v1/user/info"), auth).status, 200);

    // The old token must fail in the long address and in the short one, with the same body that an
    // unknown token gets.
    for (const std::string& path : {subscribePath(), std::string("/s/") + kSubscribeToken}) {
        SCOPED_TRACE(path);
        const Answer old = get(panel.url(path));
        EXPECT_EQ(old.status, 403);
        EXPECT_EQ(old.body, failBody("token is error"));
    }
    const Answer fresh = get(link);
    EXPECT_EQ(fresh.status, 200);
    // The nodes carry the new UUID as their secret.
    EXPECT_EQ(YAML::Load(fresh.body)["proxies"][3]["uuid"].as<std::string>(), uuid);
    // The new token works in the long address too, here with another flag and the parameters in
    // the other order.
    EXPECT_EQ(get(panel.url("/api/v1/client/subscribe?flag=meta&token=" + newToken)).status, 200);
    EXPECT_EQ(panel.stop(), 0);
}

// All cases share one process, and the language is sent with each request, so one case does not
// affect the next.
TEST(StandinPanel, MessagesFollowTheContentLanguageHeader) {
    StandinPanelProcess panel;
    const std::string loginUrl = panel.url("/api/v1/passport/auth/login");
    struct Case {
        const char* language;  // "" sends no header
        std::string wrongPassword;
        std::string missingEmail;
    };
    // Locales without a language file fall back to zh-CN, as do misspelt ones.
    const std::vector<Case> cases = {
        {"", R"(\u90ae\u7bb1\u6216\u5bc6\u7801\u9519\u8bef)", R"(\u90ae\u7bb1\u4e0d\u80fd\u4e3a\u7a7a)"},
        {"en-US", "Incorrect email or password", "Email can not be empty"},
        {"zh-TW", R"(\u90f5\u7bb1\u6216\u5bc6\u78bc\u932f\u8aa4)", R"(\u90f5\u7bb1\u4e0d\u80fd\u70ba\u7a7a)"},
        {"ja-JP", R"(\u90ae\u7bb1\u6216\u5bc6\u7801\u9519\u8bef)", R"(\u90ae\u7bb1\u4e0d\u80fd\u4e3a\u7a7a)"},
        {"ko-KR", R"(\u90ae\u7bb1\u6216\u5bc6\u7801\u9519\u8bef)", R"(\u90ae\u7bb1\u4e0d\u80fd\u4e3a\u7a7a)"},
        {"en-us", R"(\u90ae\u7bb1\u6216\u5bc6\u7801\u9519\u8bef)", R"(\u90ae\u7bb1\u4e0d\u80fd\u4e3a\u7a7a)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.language);
        std::vector<std::string> headers;
        if (*test.language) headers.push_back(std::string("content-language: ") + test.language);
        // An address without an account is used on purpose. Its failures are not counted, so six
        // cases in a row keep getting 400 bodies and do not run into the lock.
        EXPECT_EQ(postForm(loginUrl, "email=bob%40example.com&password=lumox-demo", headers).body,
                  failBody(test.wrongPassword));
        // Only one field is missing, so the message is that field's text alone, without the "(and
        // 1 more error)" that a second one would add.
        EXPECT_EQ(postForm(loginUrl, "password=lumox-demo", headers).body,
                  R"({"message":")" + test.missingEmail + R"(","errors":{"email":[")" + test.missingEmail + R"("]}})");
        // The login guard's own message is not translated.
        EXPECT_EQ(get(panel.url("/api/v1/user/info"), headers).body, reference::kUnauthenticated);
    }
    // The language goes along with the session here, to show that the header also works on routes
    // behind the login.
    const std::vector<std::string> auth = {"Authorization: " + login(panel), "content-language: en-US"};
    EXPECT_EQ(postForm(panel.url("/api/v1/user/ticket/reply"), "id=999&message=x", auth).body,
              failBody("Ticket does not exist"));
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanel, CommonConfigsCarryTheSitesSettings) {
    struct Case {
        const char* label;
        std::vector<std::string> options;
        std::string currency;
        std::string symbol;
        bool appUrl;
    };
    const std::vector<Case> cases = {
        {"demo", {}, "CNY", "¥", true},
        {"dollars, no site address", {"--currency", "USD", "--currency-symbol", "$", "--no-app-url"}, "USD", "$", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        StandinPanelProcess panel(test.options);
        const auto guest = nlohmann::json::parse(get(panel.url("/api/v1/guest/comm/config")).body)["data"];
        // A default-made nlohmann::json is null, so without a site address the member is expected
        // to be null. Otherwise it is the panel's own address.
        EXPECT_EQ(guest["app_url"], test.appUrl ? nlohmann::json(panel.url()) : nlohmann::json());
        const Answer anonymous = get(panel.url("/api/v1/user/comm/config"));
        // The guest route above needs no session, but the user route of the same name does.
        EXPECT_EQ(anonymous.status, 403);
        const auto user = nlohmann::json::parse(
            get(panel.url("/api/v1/user/comm/config"), {"Authorization: " + login(panel)}).body)["data"];
        EXPECT_EQ(user["currency"], test.currency);
        EXPECT_EQ(user["currency_symbol"], test.symbol);
        EXPECT_EQ(user["withdraw_methods"], nlohmann::json::array({"支付宝", "USDT", "Paypal"}));
        EXPECT_EQ(panel.stop(), 0);
    }
}

TEST(StandinPanel, EveryAnswerCarriesADate) {
    StandinPanelProcess panel;
    const RE2 httpDate(
        R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT)");
    const std::int64_t now = std::time(nullptr);
    // timegm reads the parts as UTC; mktime would shift them by the local zone. The struct is
    // zeroed first because strptime fills in only the fields that the format names.
    const auto dateOf = [](const Answer& answer) {
        std::tm parts{};
        strptime(answer.header("date").c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
        return static_cast<std::int64_t>(timegm(&parts));
    };
    // One answer of each kind: success, refusal, missing login, unknown route and the YAML
    // download. The clock check carries the time in milliseconds, hence now * 1000.
    const std::vector<std::pair<const char*, Answer>> answers = {
        {"clock check", get(panel.url("/api/v1/guest/comm/config?_time_check=" + std::to_string(now * 1000)))},
        {"failed login", postForm(panel.url("/api/v1/passport/auth/login"), "email=x%40y.z&password=12345678")},
        {"not logged in", get(panel.url("/api/v1/user/info"))},
        {"unknown path", get(panel.url("/nowhere"))},
        {"subscription", get(panel.url(subscribePath()))},
    };
    for (const auto& [label, answer] : answers) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(RE2::FullMatch(answer.header("date"), httpDate)) << answer.header("date");
        // Five minutes either way leave room for slow runs, since `now` was read before the
        // requests were made.
        EXPECT_LE(std::abs(dateOf(answer) - now), 300);
    }
    const std::string base = slashEscaped(panel.url());
    // The first answer is the clock check. Its body equals the plain config with the address
    // swapped, so the extra query parameter changes nothing.
    EXPECT_EQ(answers[0].second.body,
              replaced(std::string(reference::kCommConfig), R"(https:\/\/panel.example.com)", base));

    // A skewed panel, for the page's clock check.
    StandinPanelProcess skewed({"--date-offset", "-3600"});
    const Answer skewedAnswer = get(skewed.url("/api/v1/guest/comm/config"));
    // The clock is read again here, and the expected date lies 3600 seconds before it. The first
    // panel is still running, so the offset belongs to one process alone.
    EXPECT_LE(std::abs(dateOf(skewedAnswer) - (std::time(nullptr) - 3600)), 300);
    EXPECT_EQ(panel.stop(), 0);
    EXPECT_EQ(skewed.stop(), 0);
}

// The steps build on each other: the tickets live in the panel's memory, so moving or removing a
// request changes what the later ones should answer.
TEST(StandinPanel, TicketsGoThroughTheirLifeAsOnThePanel) {
    StandinPanelProcess panel;
    const std::vector<std::string> auth = {"Authorization: " + login(panel)};
    const auto fetch = [&](const std::string& query) {
        return get(panel.url("/api/v1/user/ticket/fetch" + query), auth);
    };
    const auto post = [&](const std::string& action, const std::string& form) {
        return postForm(panel.url("/api/v1/user/ticket/" + action), form, auth);
    };
    const auto expectAnswer = [](const Answer& answer, long status, const std::string& body) {
        EXPECT_EQ(answer.status, status);
        EXPECT_EQ(answer.body, body);
    };

    expectAnswer(fetch(""), 200, std::string(reference::kTicketFetch));
    expectAnswer(fetch("?id=12"), 200, std::string(reference::kTicketDetail));
    expectAnswer(fetch("?id=0"), 200, std::string(reference::kTicketFetch));  // "0" reads as no id
    // Both an id that does not exist and one that is not a number end in the general server error,
    // not in a 404.
    for (const char* unknown : {"?id=999", "?id=abc"}) expectAnswer(fetch(unknown), 500, kServerError);

    // One open ticket at a time; the form is checked first.
    expectAnswer(post("save", "subject=x&level=1&message=y"), 400, std::string(reference::kTicketSaveFail));
    expectAnswer(
        post("save", "level=5"), 422,
        R"json({"message":"\u5de5\u5355\u4e3b\u9898\u4e0d\u80fd\u4e3a\u7a7a (and 2 more errors)","errors":{"subject":["\u5de5\u5355\u4e3b\u9898\u4e0d\u80fd\u4e3a\u7a7a"],"level":["\u5de5\u5355\u7b49\u7ea7\u53c2\u6570\u6709\u8bef"],"message":["\u6d88\u606f\u4e0d\u80fd\u4e3a\u7a7a"]}})json");

    // Support spoke last on ticket 12, so the user may answer once.
    expectAnswer(post("reply", "id=12&ticket_id=12&message=" + escaped("还是很慢")), 200,
                 std::string(reference::kTicketActionOk));
    expectAnswer(post("reply", "id=12&ticket_id=12&message=again"), 400,
                 failBody(R"(\u8bf7\u7b49\u5f85\u6280\u672f\u652f\u6301\u56de\u590d)"));
    expectAnswer(post("reply", "id=999&message=x"), 400, failBody(R"(\u5de5\u5355\u4e0d\u5b58\u5728)"));
    // A missing id gives the same message for both actions but not the same status: 400 for a
    // reply, 422 for a close.
    expectAnswer(post("reply", "message=x"), 400, failBody(R"(\u53c2\u6570\u9519\u8bef)"));
    expectAnswer(post("close", ""), 422, failBody(R"(\u53c2\u6570\u9519\u8bef)"));
    // Closing ticket 12 also frees the user's single open place, which the next successful save
    // needs.
    expectAnswer(post("close", "id=12&ticket_id=12"), 200, std::string(reference::kTicketActionOk));
    // The ticket is closed and the user also spoke last. The answer names the closed state, so
    // that is checked before whose turn it is.
    expectAnswer(post("reply", "id=12&message=x"), 400,
                 failBody(R"(\u5de5\u5355\u5df2\u5173\u95ed\uff0c\u65e0\u6cd5\u56de\u590d)"));

    // The "&" would end the field if it were sent raw, and the flag and the Chinese text take
    // several bytes per character. The text must come back unchanged further down.
    const std::string message = "\U0001F1ED\U0001F1F0 香港 01 断流 & 重连";
    expectAnswer(post("save", "subject=" + escaped("新工单") + "&message=" + escaped(message) + "&level=2"), 200,
                 std::string(reference::kTicketActionOk));
    // The ticket just opened takes the place again, so the next save is refused as at the start.
    expectAnswer(post("save", "subject=x&level=0&message=y"), 400, std::string(reference::kTicketSaveFail));

    const auto list = nlohmann::json::parse(fetch("").body)["data"];
    // Two tickets from the start and the one opened here; the refused saves must not have added
    // any.
    ASSERT_EQ(list.size(), 3u);
    // reply_status: 1 once support answered last, 0 while the user waits.
    EXPECT_EQ(list[0]["reply_status"], 0);  // just opened
    EXPECT_EQ(list[1]["reply_status"], 0);  // the user answered support
    EXPECT_EQ(list[2]["reply_status"], 1);
    EXPECT_EQ(list[0]["id"], 13);  // newest first
    EXPECT_EQ(list[0]["subject"], "新工单");
    EXPECT_EQ(list[0]["level"], 2);
    EXPECT_EQ(list[0]["status"], 0);
    // The list leaves the message null; the conversation comes only when a ticket is asked for by
    // id.
    EXPECT_TRUE(list[0]["message"].is_null());
    EXPECT_EQ(list[1]["id"], 12);
    EXPECT_EQ(list[1]["status"], 1);
    const auto closed = nlohmann::json::parse(fetch("?id=12").body)["data"]["message"];
    // Four messages were there before and the user's one accepted reply makes five. The replies
    // refused with 400 have left nothing behind.
    ASSERT_EQ(closed.size(), 5u);
    EXPECT_EQ(closed[4]["message"], "还是很慢");
    EXPECT_EQ(closed[4]["is_me"], true);
    const auto opened = nlohmann::json::parse(fetch("?id=13").body)["data"]["message"];
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["message"], message);
    EXPECT_EQ(opened[0]["ticket_id"], 13);
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanel, ServesManyClientsAtOnce) {
    StandinPanelProcess panel;
    const std::vector<std::string> firstSession = {"Authorization: " + login(panel)};
    // Without this the demo ticket would hold the only open place and all eight saves would be
    // refused.
    ASSERT_EQ(postForm(panel.url("/api/v1/user/ticket/close"), "id=12", firstSession).status, 200);
    constexpr int kClients = 8;
    // Atomic because all client threads count into them.
    std::atomic<int> failures = 0;
    std::atomic<int> ticketsOpened = 0;
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client) {
        // The threads capture locals by reference, which holds because they are joined before
        // anything they use goes out of scope.
        clients.emplace_back([&] {
            try {
                const std::vector<std::string> auth = {"Authorization: " + login(panel)};
                // Only one of the clients gets the single open ticket a user may have.
                const Answer opened =
                    postForm(panel.url("/api/v1/user/ticket/save"), "subject=s&level=0&message=m", auth);
                // One save succeeds and the other seven get 400, so 400 is no failure here; any
                // other status is.
                if (opened.status == 200)
                    ++ticketsOpened;
                else if (opened.status != 400)
                    ++failures;
                for (int round = 0; round < 5; ++round) {
                    if (get(panel.url("/api/v1/user/info"), auth).status != 200) ++failures;
                    if (get(panel.url("/api/v1/user/ticket/fetch"), auth).status != 200) ++failures;
                    if (get(panel.url(subscribePath())).status != 200) ++failures;
                }
            } catch (const std::exception&) {
                ++failures;
            }
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(ticketsOpened, 1);
    // The two tickets from the start and the one new one, seen through the session opened before
    // the threads: the sessions share one account.
    EXPECT_EQ(nlohmann::json::parse(get(panel.url("/api/v1/user/ticket/fetch"), firstSession).body)["data"].size(), 3u);
    EXPECT_EQ(panel.stop(), 0);
}

TEST(StandinPanel, UnknownPathsAndMethodsAnswerAsTheFrameworkDoes) {
    StandinPanelProcess panel;
    struct Case {
        const char* method;
        const char* path;
        long status;
        std::string body;
    };
    // The POST to user/info has no session and still gets 405, so the method is checked before the
    // login. The path with a trailing slash gets 403 and not 404, which shows that it reached the
    // route.
    const std::vector<Case> cases = {
        {"GET", "/api/v1/nope", 404, R"({"message":"The route api\/v1\/nope could not be found."})"},
        {"GET", "/", 404, R"({"message":"The route \/ could not be found."})"},
        {"GET", "/api/v1/passport/auth/login", 405,
         R"({"message":"The GET method is not supported for route api\/v1\/passport\/auth\/login. Supported methods: POST."})"},
        {"POST", "/api/v1/user/info", 405,
         R"({"message":"The POST method is not supported for route api\/v1\/user\/info. Supported methods: GET, HEAD."})"},
        {"HEAD", "/api/v1/guest/comm/config", 200, ""},
        {"GET", "/api/v1/user/info/", 403, kNotLoggedIn},  // trailing slashes do not count
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.method) + " " + test.path);
        // A POST sends an empty form, the other methods no body at all, which is why an optional
        // is passed and not just a string.
        const Answer answer = send(test.method, panel.url(test.path), {},
                                   std::string(test.method) == "POST" ? std::optional<std::string>("") : std::nullopt);
        EXPECT_EQ(answer.status, test.status);
        EXPECT_EQ(answer.body, test.body);
    }
    EXPECT_EQ(panel.stop(), 0);
}

}  // namespace
}  // namespace lumox

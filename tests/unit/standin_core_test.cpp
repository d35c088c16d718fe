// The stand-in proxy core, run as the client runs it: through the installed
// launcher, with a runtime file shaped like the client's.

#include "runtime/core_exit_reason.hpp"
#include "support/standin_http.hpp"
#include "support/standin_net.hpp"
#include "support/standin_process.hpp"
#include "support/temp_folder.hpp"

#include "standin_core/empty_country_database.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

namespace lumox {
namespace {

using lumox::testing::AcceptingPort;
using lumox::testing::EchoServer;
using lumox::testing::HttpReply;
using lumox::testing::StandinProcess;
using lumox::testing::TcpClient;
using lumox::testing::TempFolder;
using lumox::testing::UnansweredPort;
using Json = nlohmann::ordered_json;

// These two cap waiting loops and are not fixed sleeps: a start is polled until the controller
// answers, and an exit is awaited until the process ends, so a quick core costs a test little
// time. Raising them slows failing runs alone.
constexpr auto startLimit = std::chrono::seconds(20);
constexpr auto exitLimit = std::chrono::seconds(10);
// Must match the "secret: s3cret" line that runtimeFile() writes; change one without the other and
// the default call() is answered 401.
const std::string authorization = "Authorization: Bearer s3cret";
// The name holds a flag outside ASCII and a space. It therefore has to be quoted in the YAML,
// passed through pathSegment() in a URL, and expected as raw UTF-8 in the JSON. Its first byte,
// 0xF0, is above the ASCII letters, which puts it last in a byte-ordered list.
const std::string jpNode = "🇯🇵 JP 02";
const std::string autoTestUrl = "http://www.gstatic.com/generate_204?a=1&b=2";

// Builds the exact bytes of an error answer, compact JSON with a newline after it, as the tests
// compare whole bodies and not parsed values. errorBody("Timeout") gives {"message":"Timeout"} and
// the newline.
std::string errorBody(const std::string& message) { return Json{{"message", message}}.dump() + "\n"; }

// Returns the keys in the order they stood in the parsed text. This works because Json is
// ordered_json; with plain nlohmann::json the keys would come out sorted and the order checks
// below would prove nothing.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

// The folder passed as -d and the runtime file inside it. home has to stay declared above
// configFile, whose initializer reads it. An object of this type should outlive the process it
// launched, so declare it before the process.
struct CoreFiles {
    TempFolder home;
    std::filesystem::path configFile = home / ".lumox-runtime-config.yaml";

    // Writes the file before starting the launcher, so the core finds it at its first read. A
    // later launch overwrites the same path, which is also the path the reload tests rewrite and
    // remove. The caller owns the returned process.
    std::unique_ptr<StandinProcess> launch(const std::string& yaml,
                                           const std::map<std::string, std::string>& environment = {}) {
        testing::writeText(configFile, yaml);
        return std::make_unique<StandinProcess>(
            testing::standinLauncher(),
            std::vector<std::string>{"-d", home.path().string(), "-f", configFile.string()}, environment);
    }
};

// The fatal line the core ends a refused start with, on standard output
// (mihomo main.go, log/log.go); nothing when there is none.
std::string fatalMessage(const std::string& output) {
    // Goes through the whole output and keeps the last matching line, so an earlier fatal line
    // would be replaced by a later one. The spaces on both sides of the level make it match as a
    // field of its own within the line.
    std::istringstream lines(output);
    std::string line, message;
    while (std::getline(lines, line))
        if (line.find(" level=fatal ") != std::string::npos) message = logrusMessage(line);
    return message;
}

// Runs a core per bad configuration and checks two things: exit code 1, and a fatal line equal to
// the prefix plus the whole reason. Comparing in full, and not by prefix, also catches an extra or
// missing line in the reasons that span several lines.
TEST(StandinCoreConfiguration, RefusesWhatTheCoreRefusesWithTheReasonOnStandardOutput) {
    // Ends in a newline and is indented as a list item, so it can be put after "proxies:\n" once,
    // or twice in a row for the duplicate case.
    const std::string node = "  - {name: HK 01, type: ss, server: 127.0.0.1, port: 1, cipher: c, password: p}\n";
    const struct {
        const char* label;
        std::string yaml;
        std::string reason;
    } cases[] = {
        {"bad mode", "mode: sideways\n", "invalid mode"},
        {"duplicate proxy", "proxies:\n" + node + node, "proxy HK 01 is the duplicate name"},
        {"proxy named like a built-in", "proxies:\n  - {name: DIRECT, type: vless, server: x, port: 2, uuid: u}\n",
         "proxy DIRECT is the duplicate name"},
        {"missing member",
         "proxies:\n" + node + "proxy-groups:\n  - {name: Lumox, type: select, proxies: [HK 01, Gone]}\n",
         "proxy group[0]: Lumox: 'Gone' not found"},
        {"group without members", "proxy-groups:\n  - {name: Lumox, type: select}\n",
         "proxy group[0]: Lumox: `use` or `proxies` missing"},
        {"client key written twice", "port: 1\nmode: rule\nport: 2\n",
         "yaml: unmarshal errors:\n  line 3: mapping key \"port\" already defined at line 1"},
        {"rules as a flow list and again as a block", "rules: [MATCH,DIRECT]\nmode: rule\nrules:\n  - MATCH,DIRECT\n",
         "yaml: unmarshal errors:\n  line 3: mapping key \"rules\" already defined at line 1"},
        {"an unknown key written twice", "x-note: a\nx-note: b\n",
         "yaml: unmarshal errors:\n  line 2: mapping key \"x-note\" already defined at line 1"},
        {"a key written three times, after another repeat", "ipv6: true\nmode: rule\nipv6: false\nmode: rule\nmode: rule\n",
         "yaml: unmarshal errors:\n  line 3: mapping key \"ipv6\" already defined at line 1\n"
         "  line 4: mapping key \"mode\" already defined at line 2\n"
         "  line 5: mapping key \"mode\" already defined at line 2\n"
         "  line 5: mapping key \"mode\" already defined at line 4"},
        {"tun setting written twice", "tun:\n  enable: true\n  enable: false\n",
         "yaml: unmarshal errors:\n  line 3: mapping key \"enable\" already defined at line 2"},
        {"rule to a missing group", "rules:\n  - MATCH,Lumox\n",
         "rules[0] [MATCH,Lumox] error: proxy [Lumox] not found"},
        {"text that is not UTF-8",
         "proxies:\n  - {name: \"HK \xff\", type: ss, server: x, port: 1, cipher: c, password: p}\n",
         "yaml: invalid leading UTF-8 octet"},
        {"port as text", "port: \"33210\"\n",
         "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `33210` into int"},
    };
    for (const auto& refused : cases) {
        // A new folder for each case keeps files left by one core from influencing the next.
        CoreFiles files;
        auto core = files.launch(refused.yaml);
        // The exit is awaited before the output is read, so the fatal line, which comes at the
        // end, is already there.
        EXPECT_EQ(core->waitForExit(exitLimit), std::optional<int>(1)) << refused.label;
        EXPECT_EQ(fatalMessage(core->standardOutput()), "Parse config error: " + refused.reason)
            << refused.label << ": " << core->standardOutput();
    }
}

// GEOIP and GEOSITE rules need their database in the -d folder; the stand-in
// downloads nothing, and in place of a download reads only its own empty
// country database beside it (the build tree's copy has it).
TEST(StandinCoreConfiguration, GeoRulesAreRefusedWithoutAValidDatabase) {
    // Without this copy the "no database" cases could not fail: the core in the build tree has a
    // country database beside it and would fall back to that one.
    TempFolder alone;  // a copy of the core with nothing beside it
    const std::filesystem::path lonelyCore = alone / "clash.mihomo";
    // The core is the "clash.mihomo" file in the launcher's own folder. copy_file carries over the
    // file's attributes with its contents, so the copy can be executed.
    std::filesystem::copy_file(testing::standinLauncher().parent_path() / "clash.mihomo", lonelyCore);
    const std::string database = standin::emptyCountryDatabase("test");
    const std::string placeholder = "lumox stand-in geo data placeholder (Country.mmdb)\n";
    const struct {
        const char* label;
        std::string rule;
        // File name to content. The GeoSite content is given with its length of 6 and split into
        // two literals because C is a hex digit: written as one literal, the escape before it
        // would swallow the C and change the bytes.
        std::map<std::string, std::string> files;  // in the -d folder
        // True runs the core through the launcher in the build tree, false runs the copy that
        // stands alone.
        bool besideTheBuildTree;
        std::string refusal;  // empty: the core starts
    } cases[] = {
        {"no database", "GEOIP,CN,DIRECT", {}, false, "rules[0] [GEOIP,CN,DIRECT] error: can't download MMDB: "},
        {"the old placeholder", "GEOIP,CN,DIRECT", {{"Country.mmdb", placeholder}}, false,
         "rules[0] [GEOIP,CN,DIRECT] error: can't download MMDB: "},
        {"a valid database", "GEOIP,CN,DIRECT,no-resolve", {{"geoip.metadb", database}}, false, ""},
        {"the LAN code needs none", "GEOIP,LAN,DIRECT", {}, false, ""},
        {"the build tree's core reads its own", "GEOIP,CN,DIRECT", {}, true, ""},
        {"no GeoSite list", "GEOSITE,cn,DIRECT", {{"Country.mmdb", database}}, true,
         "rules[0] [GEOSITE,cn,DIRECT] error: can't download GeoSite.dat: "},
        {"a GeoSite list", "GEOSITE,cn,DIRECT", {{"GeoSite.dat", std::string("\x0A\x04\x0A\x02" "CN", 6)}}, false, ""},
    };
    for (const auto& each : cases) {
        CoreFiles files;
        // The databases have to be in place before the start, because the rules are checked while
        // the configuration is parsed and a missing one ends the core there.
        for (const auto& [name, bytes] : each.files) testing::writeText(files.home / name, bytes);
        const std::uint16_t port = testing::freeLoopbackPorts(1)[0];
        // The tested rule is put first so that a refusal names it as rules[0]. No secret is set
        // here, and the controller line is what lets the accepted cases be seen to have started.
        testing::writeText(files.configFile, "external-controller: 127.0.0.1:" + std::to_string(port) + "\nrules:\n  - " +
                                                 each.rule + "\n  - MATCH,DIRECT\n");
        // The lone copy is started directly and not through a launcher, since its folder holds
        // nothing but the core itself.
        const auto program = each.besideTheBuildTree ? testing::standinLauncher() : lonelyCore;
        StandinProcess core(program, {"-d", files.home.path().string(), "-f", files.configFile.string()});
        if (!each.refusal.empty()) {
            EXPECT_EQ(core.waitForExit(exitLimit), std::optional<int>(1)) << each.label;
            // Compared as a prefix, unlike the refusals above: the expected text stops at the
            // colon, and the cause of the failed download that follows it is left open.
            EXPECT_TRUE(fatalMessage(core.standardOutput()).starts_with("Parse config error: " + each.refusal))
                << each.label << ": " << core.standardOutput();
            continue;
        }
        // Polls the controller, where status 0 stands for no answer yet. The loop also ends when
        // the process dies, so a core that refuses its file fails at once and does not use up the
        // whole limit.
        const auto deadline = std::chrono::steady_clock::now() + startLimit;
        while (testing::httpRequest("GET", "http://127.0.0.1:" + std::to_string(port) + "/", {}, "").status == 0 &&
               core.running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(core.running()) << each.label << ": " << core.standardError();
        // Nothing is left in the -d folder under the core's names.
        for (const char* name : {"Country.mmdb", "geoip.metadb", "GeoSite.dat"})
            if (!each.files.contains(name)) {
                // Covers the fallback as well: when the build tree's core uses the database beside
                // it, that file must be read where it lies and not copied into the -d folder.
                // Names the case itself put there are skipped.
                EXPECT_FALSE(std::filesystem::exists(files.home / name)) << each.label << " " << name;
            }
    }
}

// A core on a runtime file like the client's: the subscription's proxies,
// groups and rules, then the client's own keys.
class StandinCore : public ::testing::Test {
protected:
    // Members are initialized in the order they are declared and destroyed in reverse. The port
    // constants therefore have to follow the ports vector they index, and core comes last so that
    // the process object goes before the folder it runs in.
    CoreFiles files;
    const std::vector<std::uint16_t> ports = testing::freeLoopbackPorts(5);
    const std::uint16_t controllerPort = ports[0];
    const std::uint16_t httpPort = ports[1];
    const std::uint16_t socksPort = ports[2];
    // Not const, unlike the ports above: a test points it at its own listener. That has to happen
    // before runtimeFile() is called, because the number is copied into the text at that moment.
    std::uint16_t hkPort = ports[3];  // closed unless a test listens there
    std::uint16_t jpPort = ports[4];
    std::unique_ptr<StandinProcess> core;

    std::string runtimeFile(const std::string& lumoxMembers = "[HK 01, \"" + jpNode + "\", DIRECT]",
                            const std::string& mode = "rule", const std::string& tail = "") const {
        return "proxies:\n"
               "  - {name: HK 01, type: ss, server: 127.0.0.1, port: " + std::to_string(hkPort) +
               ", cipher: aes-128-gcm, password: p}\n"
               "  - {name: \"" + jpNode + "\", type: vless, server: 127.0.0.1, port: " + std::to_string(jpPort) +
               ", uuid: 0b7f6b8e-2c1d-4f3a-9e5b-7a6c5d4e3f21, tls: true, reality-opts: {public-key: x}, "
               "client-fingerprint: chrome}\n"
               "proxy-groups:\n"
               "  - {name: Lumox, type: select, proxies: " + lumoxMembers + "}\n"
               "  - {name: Auto, type: url-test, proxies: [HK 01], url: \"" + autoTestUrl + "\", interval: 300}\n"
               "rules:\n"
               "  - AND,((NETWORK,UDP),(DST-PORT,443)),REJECT\n"
               "  - MATCH,Lumox\n"
               "\n"
               "port: " + std::to_string(httpPort) + "\n"
               "socks-port: " + std::to_string(socksPort) + "\n"
               "external-controller: 127.0.0.1:" + std::to_string(controllerPort) + "\n"
               "secret: s3cret\n"
               "allow-lan: false\n"
               "geo-auto-update: false\n"
               "ipv6: false\n"
               "mode: " + mode + "\n" + tail;
    }

    // Launches the core and returns once the controller answers. It has to return void because the
    // ASSERT macros leave the function with a plain return.
    void start(const std::string& yaml, const std::map<std::string, std::string>& environment = {}) {
        core = files.launch(yaml, environment);
        const auto deadline = std::chrono::steady_clock::now() + startLimit;
        // Asked without the secret on purpose: a 401 is an answer too and shows that the
        // controller is up. Only status 0, no HTTP answer, keeps the loop going.
        while (call("GET", "/", "", "").status == 0) {
            // Checked before the deadline, so a core that refused its configuration is reported
            // straight away, along with the output that says why.
            ASSERT_TRUE(core->running()) << core->standardOutput() << core->standardError();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the controller never answered";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // SIGTERM, as the client sends; the core must end at once and cleanly.
    void stop() {
        core->terminate();
        // Exit code 0 is part of the check: a core that was killed by the signal, or that ended
        // with an error, fails here even when the test itself passed.
        EXPECT_EQ(core->waitForExit(exitLimit), std::optional<int>(0)) << core->standardError();
        core.reset();
    }

    void TearDown() override {
        // A test that has already ended its core resets the pointer, and nothing is left to do. In
        // the other tests this is where the clean end on SIGTERM gets checked.
        if (core) stop();
    }

    // Sends the secret by default; an empty header string sends no header at all, which is how the
    // tests ask without authorization. Being const, it can be called from several threads at once
    // in the delay test below.
    HttpReply call(const std::string& method, const std::string& path, const std::string& body = "",
                   const std::string& header = authorization) const {
        std::vector<std::string> headers;
        if (!header.empty()) headers.push_back(header);
        return testing::httpRequest(method, "http://127.0.0.1:" + std::to_string(controllerPort) + path, headers,
                                    body);
    }

    // For calls that must succeed. The status check is an EXPECT because an ASSERT cannot be used
    // in a function that returns a value; after a wrong status the body is still parsed, and text
    // that is not JSON then throws, which ends the test as a failure.
    Json get(const std::string& path) const {
        const HttpReply reply = call("GET", path);
        EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
        return Json::parse(reply.body);
    }
};

TEST_F(StandinCore, ServesOnlyRequestsCarryingTheExactBearerSecret) {
    start(runtimeFile());
    // The comparison is exact to the byte: a lower-case scheme, a second space, a missing secret
    // and another scheme are each refused, although the right secret appears in three of those
    // headers.
    const struct {
        std::string header;
        long status;
    } cases[] = {
        {"", 401},
        {"Authorization: Bearer wrong", 401},
        {"Authorization: bearer s3cret", 401},
        {"Authorization: Bearer  s3cret", 401},
        {"Authorization: Bearer", 401},
        {"Authorization: Token s3cret", 401},
        {authorization, 200},
    };
    // The version too: the client takes it as the sign that the core on the
    // port is its own (mihomo hub/route/server.go registers it in the
    // checked group).
    for (const char* path : {"/proxies", "/version"}) {
        for (const auto& request : cases) {
            const HttpReply reply = call("GET", path, "", request.header);
            EXPECT_EQ(reply.status, request.status) << path << " " << request.header;
            if (request.status == 401) {
                EXPECT_EQ(reply.body, errorBody("Unauthorized")) << path << " " << request.header;
                EXPECT_EQ(reply.header("content-type"), "application/json");
            }
        }
    }
    // The secret is checked before the name is looked up; unknown paths are
    // chi's plain-text 404 either way.
    EXPECT_EQ(call("GET", "/proxies/Nowhere", "", "").status, 401);
    // An unknown path gives the same 404 with and without the secret, while an unknown proxy name
    // without it gives 401, as just checked: the route is matched first, then the secret, then the
    // name.
    for (const std::string& header : {std::string(), authorization}) {
        const HttpReply unknown = call("GET", "/nowhere", "", header);
        EXPECT_EQ(unknown.status, 404);
        EXPECT_EQ(unknown.body, "404 page not found\n");
        EXPECT_EQ(unknown.header("content-type"), "text/plain; charset=utf-8");
    }
    // Compared as a whole string, so the key order, the compact form and the final newline are all
    // fixed here.
    EXPECT_EQ(call("GET", "/version").body, "{\"meta\":true,\"version\":\"v1.19.3 (Lumox stand-in)\"}\n");
}

// The real core's router compresses nothing (mihomo hub/route/server.go
// router has no compression middleware): whatever encodings a client accepts,
// every answer comes as it is. Compressing GET /proxies of a large
// subscription costs seconds.
TEST_F(StandinCore, AnswersPlainBodiesWhateverEncodingTheClientAccepts) {
    start(runtimeFile());
    for (const char* path : {"/proxies", "/version", "/configs", "/proxies/Nowhere", "/nowhere"}) {
        const HttpReply plain = call("GET", path);
        // Comparing an encoded answer with an empty one would prove little, so there must be a
        // body first. The paths include both kinds of 404, the JSON one and the plain-text one.
        ASSERT_FALSE(plain.body.empty()) << path;
        for (const char* accepted : {"br", "gzip", "deflate, gzip, br, zstd"}) {
            const HttpReply reply = testing::httpRequest(
                "GET", "http://127.0.0.1:" + std::to_string(controllerPort) + path,
                {authorization, std::string("Accept-Encoding: ") + accepted}, "");
            EXPECT_EQ(reply.status, plain.status) << path << " " << accepted;
            EXPECT_EQ(reply.header("content-encoding"), "") << path << " " << accepted;
            EXPECT_EQ(reply.body, plain.body) << path << " " << accepted;
            // The length has to be that of the plain body, which also rules out an answer sent in
            // chunks, where no length is given.
            EXPECT_EQ(reply.header("content-length"), std::to_string(plain.body.size())) << path << " " << accepted;
        }
    }
}

// A proxy port another program holds: the core logs it as mihomo
// listener/listener.go does (ReCreateHTTP twice: at the failure and from its
// deferred report; ReCreateSocks once), runs on, and GET /configs reads 0 for
// it (listener.GetPorts).
TEST_F(StandinCore, AProxyPortAnotherProgramHoldsIsLoggedAsTheCoreLogsItAndReadsZero) {
    // One row per inbound; lines is how often the core has to log the failure, twice for HTTP and
    // once for SOCKS.
    const struct {
        std::string key;
        std::uint16_t configured;
        std::string server;
        std::size_t lines;
    } cases[] = {
        {"port", httpPort, "HTTP", 2},
        {"socks-port", socksPort, "SOCKS", 1},
    };
    for (const auto& held : cases) {
        // Listens for the whole round, since it is declared outside the start and destroyed at the
        // end of the loop body. Its port stands in for the configured one, so the core meets an
        // address that is already bound.
        const AcceptingPort other;
        std::string yaml = runtimeFile();
        // The newline in front matters: "port: N" without it would also match inside "socks-port:
        // N". It is found even for the first of the two keys because an empty line comes before it
        // in the file.
        const std::string line = "\n" + held.key + ": " + std::to_string(held.configured) + "\n";
        ASSERT_NE(yaml.find(line), std::string::npos) << held.key;
        yaml.replace(yaml.find(line), line.size(), "\n" + held.key + ": " + std::to_string(other.port()) + "\n");
        start(yaml);

        const Json configs = get("/configs");
        for (const auto& each : cases) {
            // The two references point into the same array, so comparing addresses tells whether
            // this row is the held one. The other inbound must still report its configured port,
            // which shows that one failed listener does not take the other down.
            const long expected = &each == &held ? 0 : each.configured;
            EXPECT_EQ(configs.at(each.key), expected) << held.key << " held, " << each.key;
        }
        // The whole output, once the core has ended.
        core->terminate();
        ASSERT_EQ(core->waitForExit(exitLimit), std::optional<int>(0)) << held.key;
        const std::string expectedError = "Start " + held.server + " server error: listen tcp 127.0.0.1:" +
                                          std::to_string(other.port()) + ": bind: address already in use";
        std::vector<std::string> errors;
        std::istringstream output(core->standardOutput());
        for (std::string text; std::getline(output, text);)
            if (text.find(" level=error ") != std::string::npos) errors.push_back(logrusMessage(text));
        // Compares the full list of error lines, so both the number and the text count: the HTTP
        // round expects the same message twice, and an unrelated error line would fail it as well.
        EXPECT_EQ(errors, std::vector<std::string>(held.lines, expectedError)) << core->standardOutput();
        // Frees the pointer for the next round's start() and, after the last round, tells
        // TearDown() that there is nothing to stop.
        core.reset();
    }
}

TEST_F(StandinCore, ListsEveryEntryInTheCoreShapes) {
    start(runtimeFile());
    const HttpReply reply = call("GET", "/proxies");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("content-type"), "application/json");
    ASSERT_FALSE(reply.body.empty());
    EXPECT_EQ(reply.body.back(), '\n');
    // HTML characters are escaped as Go does; other text stays raw UTF-8.
    EXPECT_NE(reply.body.find("generate_204?a=1\\u0026b=2"), std::string::npos);
    EXPECT_NE(reply.body.find("\"" + jpNode + "\""), std::string::npos);

    const Json proxies = Json::parse(reply.body).at("proxies");
    // Keys come in byte order, not in file order.
    EXPECT_EQ(keysOf(proxies), (std::vector<std::string>{"Auto", "COMPATIBLE", "DIRECT", "GLOBAL", "HK 01", "Lumox",
                                                          "PASS", "REJECT", "REJECT-DROP", jpNode}));
    // Expected type per name. The lookup below uses at(), so an entry that is not listed here
    // throws and does not pass unnoticed.
    const std::map<std::string, std::string> types = {
        {"Auto", "URLTest"},   {"COMPATIBLE", "Compatible"}, {"DIRECT", "Direct"}, {"GLOBAL", "Selector"},
        {"HK 01", "Shadowsocks"}, {"Lumox", "Selector"},     {"PASS", "Pass"},     {"REJECT", "Reject"},
        {"REJECT-DROP", "RejectDrop"}, {jpNode, "Vless"}};
    for (auto it = proxies.begin(); it != proxies.end(); ++it) {
        const Json& entry = it.value();
        std::vector<std::string> keys = keysOf(entry);
        // The keys inside an entry are sorted as well, which keysOf() can show because it keeps
        // the order of the text.
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << it.key();
        EXPECT_EQ(entry.at("name"), it.key());
        EXPECT_EQ(entry.at("type"), types.at(it.key()));
        EXPECT_EQ(entry.at("history"), Json::array()) << it.key();
        EXPECT_EQ(entry.at("alive"), true) << it.key();
        // Only proxies carry an id; groups list members instead.
        EXPECT_NE(entry.contains("id"), entry.contains("all")) << it.key();
    }
    const Json& global = proxies.at("GLOBAL");
    // GLOBAL has its own order, which is neither the sorted one nor a full list: DIRECT and
    // REJECT, then the proxies in file order, then the groups in file order. COMPATIBLE, PASS and
    // REJECT-DROP are listed as entries but are not members. With no choice made yet, its first
    // member is the current one.
    EXPECT_EQ(global.at("all"), Json::array({"DIRECT", "REJECT", "HK 01", jpNode, "Lumox", "Auto"}));
    EXPECT_EQ(global.at("now"), "DIRECT");
    EXPECT_EQ(proxies.at("Lumox").at("all"), Json::array({"HK 01", jpNode, "DIRECT"}));
    EXPECT_EQ(proxies.at("Lumox").at("now"), "HK 01");
    EXPECT_EQ(proxies.at("Auto").at("now"), "HK 01");
    EXPECT_EQ(proxies.at("Auto").at("testUrl"), autoTestUrl);
    EXPECT_EQ(proxies.at("Auto").at("fixed"), "");
    EXPECT_EQ(proxies.at(jpNode).at("xudp"), true);
    // The single-entry route has to give the same object as the listing. The name goes through
    // pathSegment() because of its space and its bytes outside ASCII.
    EXPECT_EQ(get("/proxies/" + testing::pathSegment(jpNode)), proxies.at(jpNode));
}

TEST_F(StandinCore, SelectingAMemberChangesNow) {
    start(runtimeFile());
    // Lumox starts on its first member, HK 01, so choosing the second one is a change that can be
    // seen.
    const HttpReply selected = call("PUT", "/proxies/Lumox", Json{{"name", jpNode}}.dump());
    EXPECT_EQ(selected.status, 204);
    EXPECT_EQ(selected.body, "");
    EXPECT_EQ(get("/proxies/Lumox").at("now"), jpNode);

    // A group can be a member too: GLOBAL accepts Lumox by name just as Lumox accepts a node.
    EXPECT_EQ(call("PUT", "/proxies/GLOBAL", R"({"name":"Lumox"})").status, 204);
    EXPECT_EQ(get("/proxies/GLOBAL").at("now"), "Lumox");
    // A URLTest group takes the member as its fixed choice.
    EXPECT_EQ(call("PUT", "/proxies/Auto", R"({"name":"HK 01"})").status, 204);
    EXPECT_EQ(get("/proxies/Auto").at("fixed"), "HK 01");
}

TEST_F(StandinCore, RefusedSelectionsAnswerWithTheCoreMessages) {
    start(runtimeFile());
    // Three kinds of refusal are kept apart. A body that cannot be read as the expected object,
    // empty or with a number as the name, is "Body invalid". An object without a name is readable
    // and fails later as an unknown member. A target that is no group is refused even when the
    // body is in order. The Auto row names a node that exists but is not in that group, so
    // membership decides and not existence.
    const struct {
        std::string path;
        std::string body;
        long status;
        std::string message;
    } cases[] = {
        {"/proxies/Nowhere", R"({"name":"HK 01"})", 404, "Resource not found"},
        {"/proxies/Lumox", R"({"name":"Nowhere"})", 400, "Selector update error: proxy not exist"},
        {"/proxies/Lumox", "{}", 400, "Selector update error: proxy not exist"},
        {"/proxies/Auto", Json{{"name", jpNode}}.dump(), 400, "Selector update error: proxy not exist"},
        {"/proxies/DIRECT", R"({"name":"HK 01"})", 400, "Must be a Selector"},
        {"/proxies/HK%2001", R"({"name":"HK 01"})", 400, "Must be a Selector"},
        {"/proxies/Lumox", "", 400, "Body invalid"},
        {"/proxies/Lumox", R"({"name":7})", 400, "Body invalid"},
    };
    for (const auto& refused : cases) {
        const HttpReply reply = call("PUT", refused.path, refused.body);
        EXPECT_EQ(reply.status, refused.status) << refused.path << " " << refused.body;
        EXPECT_EQ(reply.body, errorBody(refused.message)) << refused.path << " " << refused.body;
    }
    // After the whole run of refusals the group still stands on its first member, so a refused
    // call has changed nothing.
    EXPECT_EQ(get("/proxies/Lumox").at("now"), "HK 01");
}

TEST_F(StandinCore, DelayIsTheTimeToConnectToTheSelectedNode) {
    AcceptingPort node;
    // Has to come before runtimeFile(), which writes the number into the HK 01 node. Lumox selects
    // HK 01 at the start, so a test of the group connects to this listener.
    hkPort = node.port();
    start(runtimeFile());
    const std::string url = "http://www.gstatic.com/generate_204";
    const HttpReply reply = call("GET", "/proxies/Lumox/delay?timeout=6000&url=" + testing::pathSegment(url));
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json answer = Json::parse(reply.body);
    EXPECT_EQ(keysOf(answer), std::vector<std::string>{"delay"});
    ASSERT_TRUE(answer.at("delay").is_number_integer());
    // Even a loopback connection that takes less than a millisecond must not be reported as 0,
    // because 0 in the history is what marks a failed test.
    EXPECT_GT(answer.at("delay").get<int>(), 0);

    const Json group = get("/proxies/Lumox");
    // The test was made on the group, and the group's own entry must show exactly one result,
    // equal to the one answered.
    ASSERT_EQ(group.at("history").size(), 1u);
    EXPECT_EQ(group.at("history")[0].at("delay"), answer.at("delay"));
    // Here the order is time, then delay, and not the sorted order that the entries themselves
    // follow.
    EXPECT_EQ(keysOf(group.at("history")[0]), (std::vector<std::string>{"time", "delay"}));
    // Results are kept a second time under the tested URL, and the key is the decoded URL, not the
    // escaped form that was sent in the query.
    EXPECT_EQ(group.at("extra").at(url).at("history"), group.at("history"));
}

TEST_F(StandinCore, FailedDelayTestsAnswerWithTheCoreErrors) {
    UnansweredPort silent;
    // Set before start() so that the file names the silent port. With nothing accepted there, a
    // test of this node can end only by its time-out.
    jpPort = silent.port();  // hkPort stays closed: connections are refused
    start(runtimeFile());
    const std::string jp = testing::pathSegment(jpNode);
    // Starts with an ampersand so that it can follow a timeout value; the row without a timeout
    // drops that first character with substr(1) to get a valid query.
    const std::string url = "&url=http%3A%2F%2Fwww.gstatic.com%2Fgenerate_204";
    // A refused connection and a URL of another scheme fail with 503, a node that stays silent for
    // the 300 ms gives 504. A timeout that is missing, or 40000, is rejected as a bad request
    // before a test is made, and an unknown name gives 404. The status and the message are both
    // checked.
    const struct {
        std::string path;
        long status;
        std::string message;
    } cases[] = {
        {"/proxies/HK%2001/delay?timeout=6000" + url, 503, "An error occurred in the delay test"},
        {"/proxies/" + jp + "/delay?timeout=300" + url, 504, "Timeout"},
        {"/proxies/HK%2001/delay?timeout=6000&url=ftp%3A%2F%2Fexample.com%2F", 503,
         "An error occurred in the delay test"},
        {"/proxies/HK%2001/delay?timeout=40000" + url, 400, "Body invalid"},
        {"/proxies/HK%2001/delay?" + url.substr(1), 400, "Body invalid"},
        {"/proxies/Nowhere/delay?timeout=6000" + url, 404, "Resource not found"},
    };
    for (const auto& failed : cases) {
        const HttpReply reply = call("GET", failed.path);
        EXPECT_EQ(reply.status, failed.status) << failed.path;
        EXPECT_EQ(reply.body, errorBody(failed.message)) << failed.path;
    }
    // Of the rows above one alone tested this node, so its history holds a single entry. The
    // failure is recorded as delay 0 and turns alive to false, which was true before the first
    // test.
    const Json node = get("/proxies/" + jp);
    EXPECT_EQ(node.at("alive"), false);
    ASSERT_EQ(node.at("history").size(), 1u);
    EXPECT_EQ(node.at("history")[0].at("delay"), 0);
}

// The real core answers every call on a goroutine of its own: the client's
// delay tests, waiting out their time-out on a silent node, hold up nothing
// else (httplib's default pool would be taken by them).
TEST_F(StandinCore, OtherCallsAreAnsweredWhileDelayTestsWait) {
    UnansweredPort silent;
    jpPort = silent.port();
    start(runtimeFile());
    // The time-out of 15 seconds is much longer than the calls below should take, so the tests are
    // still waiting when those calls are answered.
    const std::string path = "/proxies/" + testing::pathSegment(jpNode) +
                             "/delay?timeout=15000&url=http%3A%2F%2Fwww.gstatic.com%2Fgenerate_204";
    std::vector<std::future<HttpReply>> waiting;
    // std::launch::async is needed: under the default policy a call may be put off until its
    // result is asked for, and then nothing would be waiting. The path is captured by value, so
    // each call has its own copy.
    for (int test = 0; test < 24; ++test)
        waiting.push_back(std::async(std::launch::async, [this, path] { return call("GET", path); }));
    EXPECT_EQ(call("GET", "/proxies").status, 200);
    EXPECT_EQ(call("GET", "/version").status, 200);
    // Read after the two answers and without waiting: a test that was already finished would mean
    // the answers might have come after it and not beside it.
    for (const auto& test : waiting) EXPECT_NE(test.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    // Stopping the core ends the tests under way.
    stop();
}

// The stand-in carries TCP only: a node whose protocol runs over UDP fails
// the test as a dead node does on the real core, even when a TCP server
// listens at its address.
TEST_F(StandinCore, DelayTestsOfNodesOverUdpFailWhateverListens) {
    // One TCP listener serves every row, so the protocol type is what makes the result differ: a
    // wrong 200 for a UDP type would mean that the core had simply connected to the address.
    AcceptingPort server;
    const std::string at = "server: 127.0.0.1, port: " + std::to_string(server.port());
    // The type is used as the node's name as well, and so as the path segment in the calls below;
    // it has to stay unique and free of characters that need escaping.
    const struct {
        const char* type;
        std::string settings;
        long status;
    } cases[] = {
        {"ss", at + ", cipher: aes-128-gcm, password: p", 200},
        {"trojan", at + ", password: p", 200},
        {"anytls", at + ", password: p", 200},
        {"hysteria", at + ", auth-str: a", 503},
        {"hysteria2", at + ", password: p", 503},
        {"tuic", at + ", uuid: u, password: p", 503},
        {"wireguard", at + ", private-key: k, ip: 10.0.0.2, public-key: k", 503},
    };
    std::string proxies = "proxies:\n";
    for (const auto& each : cases)
        proxies += std::string("  - {name: ") + each.type + ", type: " + each.type + ", " + each.settings + "}\n";
    // Puts these nodes in front of the usual two under a single "proxies:" key. Cutting the first
    // line off runtimeFile() is necessary, since a second "proxies:" would be a repeated key, and
    // the core refuses such a file.
    start(proxies + runtimeFile().substr(std::string("proxies:\n").size()));
    for (const auto& each : cases) {
        const HttpReply reply =
            call("GET", std::string("/proxies/") + each.type + "/delay?timeout=6000&url=http%3A%2F%2Fwww.gstatic.com%2Fgenerate_204");
        EXPECT_EQ(reply.status, each.status) << each.type << ": " << reply.body;
        if (each.status == 503) {
            EXPECT_EQ(reply.body, errorBody("An error occurred in the delay test")) << each.type;
        }
    }
}

TEST_F(StandinCore, PatchChangesTheModeInAnyLetterCase) {
    start(runtimeFile());
    const Json initial = get("/configs");
    EXPECT_EQ(initial.at("mode"), "rule");
    EXPECT_EQ(initial.at("port"), httpPort);
    EXPECT_EQ(initial.at("socks-port"), socksPort);
    EXPECT_EQ(initial.at("tun").at("enable"), false);

    // The mode is accepted in mixed case and read back in lower case, so "Global" becomes
    // "global".
    EXPECT_EQ(call("PATCH", "/configs", R"({"mode":"Global"})").status, 204);
    EXPECT_EQ(get("/configs").at("mode"), "global");
    // An unknown mode, a number and an empty body are refused alike. The check after the loop
    // shows that the earlier choice of global is still in force.
    for (const std::string body : {R"({"mode":"sideways"})", R"({"mode":1})", ""}) {
        const HttpReply refused = call("PATCH", "/configs", body);
        EXPECT_EQ(refused.status, 400) << body;
        EXPECT_EQ(refused.body, errorBody("Body invalid")) << body;
    }
    EXPECT_EQ(get("/configs").at("mode"), "global");
}

TEST_F(StandinCore, ForcedReloadRereadsTheFileAndFailsOnceItIsGone) {
    start(runtimeFile());
    // Moves the choice off the default before the reloads, so there is a selection for them to
    // keep.
    ASSERT_EQ(call("PUT", "/proxies/Lumox", Json{{"name", jpNode}}.dump()).status, 204);

    // The client's port reload names ports but never moves listeners.
    EXPECT_EQ(call("PUT", "/configs", Json{{"port", 1}, {"socks-port", 2}}.dump()).status, 204);
    EXPECT_EQ(get("/configs").at("port"), httpPort);

    // The new text drops HK 01 from Lumox and sets another mode, which gives the reload two
    // visible effects. The core does not watch the file here: the change is asked for with
    // force=true.
    testing::writeText(files.configFile, runtimeFile("[\"" + jpNode + "\", DIRECT]", "global"));
    EXPECT_EQ(call("PUT", "/configs?force=true", "{}").status, 204);
    const Json lumox = get("/proxies/Lumox");
    EXPECT_EQ(lumox.at("all"), Json::array({jpNode, "DIRECT"}));
    EXPECT_EQ(lumox.at("now"), jpNode);  // the choice survives the reload
    EXPECT_EQ(get("/configs").at("mode"), "global");

    // A file the core refuses is answered with the parser's message; the
    // configuration it runs stays.
    testing::writeText(files.configFile, runtimeFile("[HK 01]") + "rules: [MATCH,DIRECT]\n");
    const HttpReply broken = call("PUT", "/configs?force=true", "{}");
    EXPECT_EQ(broken.status, 400);
    EXPECT_EQ(broken.body, errorBody("yaml: unmarshal errors:\n  line 19: mapping key \"rules\" already defined at line 7"));
    // The refused file had HK 01 as the sole member and "rule" as the mode. Still finding the
    // earlier members and "global" shows that no part of it was taken over.
    EXPECT_EQ(get("/proxies/Lumox").at("all"), Json::array({jpNode, "DIRECT"}));
    EXPECT_EQ(get("/configs").at("mode"), "global");

    std::filesystem::remove(files.configFile);
    const HttpReply gone = call("PUT", "/configs?force=true", "{}");
    EXPECT_EQ(gone.status, 400);
    // The message carries the path exactly as it was handed over with -f, and the running
    // configuration stays in place without its file.
    EXPECT_EQ(gone.body, errorBody("stat " + files.configFile.string() + ": no such file or directory"));
    EXPECT_EQ(get("/proxies/Lumox").at("all"), Json::array({jpNode, "DIRECT"}));
}

TEST_F(StandinCore, HttpProxyForwardsDirectlyUntilConnectionsAreClosed) {
    // The rules send this traffic to Lumox, whose selected node HK 01 has no listener in this
    // test. The tunnel can therefore work only because the core connects to the destination
    // itself.
    EchoServer echo;
    start(runtimeFile());
    const std::string destination = "127.0.0.1:" + std::to_string(echo.port());

    TcpClient tunnel(httpPort);
    ASSERT_TRUE(tunnel.send("CONNECT " + destination + " HTTP/1.1\r\nHost: " + destination + "\r\n\r\n"));
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    // Asks for exactly as many bytes as the expected answer has, so what the tunnel carries next
    // stays unread for the following receive.
    ASSERT_EQ(tunnel.receive(established.size()), established);
    ASSERT_TRUE(tunnel.send("ping"));
    ASSERT_EQ(tunnel.receive(4), "ping");

    // Taken while the tunnel is open, so that there is one entry. A CONNECT request is listed as
    // type HTTPS, and the destination port is a string and not a number.
    const Json connections = get("/connections").at("connections");
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].at("metadata").at("type"), "HTTPS");
    EXPECT_EQ(connections[0].at("metadata").at("inboundName"), "DEFAULT-HTTP");
    EXPECT_EQ(connections[0].at("metadata").at("destinationPort"), std::to_string(echo.port()));
    EXPECT_EQ(call("DELETE", "/connections").status, 204);
    // Deleting the connections has to close the client's side as well, not just empty the list.
    EXPECT_TRUE(tunnel.closedByPeer());
    // An empty list is given as null, not as [], so code that walks it has to allow for that.
    EXPECT_TRUE(get("/connections").at("connections").is_null());

    // A plain request goes on in origin form, without the proxy's own headers;
    // the echo server sends it back as it arrived.
    TcpClient plain(httpPort);
    ASSERT_TRUE(plain.send("GET http://" + destination + "/x?y=1 HTTP/1.1\r\nHost: " + destination +
                           "\r\nProxy-Connection: keep-alive\r\n\r\n"));
    // The absolute URL becomes "/x?y=1", Host stays, Proxy-Connection is gone and "Connection:
    // close" is added. Comparing the exact bytes also fixes the order of the headers.
    const std::string forwarded = "GET /x?y=1 HTTP/1.1\r\nHost: " + destination + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(plain.receive(forwarded.size()), forwarded);
}

// The bytes one chunked answer carries in order, read from a raw connection:
// its status line and headers, then one chunk at a time.
class ChunkedReader {
public:
    // Keeps a reference and does not own the client, which must outlive the reader. Call head()
    // once before the first chunk(), and do not read from the client elsewhere in between, or the
    // position in the stream is lost.
    explicit ChunkedReader(TcpClient& client) : client_(client) {}

    // Up to and including the empty line that ends the head.
    std::string head() { return readUntil("\r\n\r\n"); }
    // The next chunk's data; empty at the end of the answer or when none came.
    std::string chunk() {
        // The size line is hexadecimal. For the line {"up":0,"down":0} with its newline it is "12"
        // and CR LF, which means 18 bytes; 20 are then read, as a CR LF follows the data, and the
        // first 18 are returned.
        const std::string sizeLine = readUntil("\r\n");
        // A full size line has at least one digit and CR LF, three bytes. Anything shorter means
        // the connection gave out, and stoul would throw on a line without digits.
        if (sizeLine.size() < 3) return "";
        const std::size_t size = std::stoul(sizeLine, nullptr, 16);
        const std::string data = client_.receive(size + 2);
        // A chunk that was cut off is returned as empty and not in part, so the caller cannot take
        // half a JSON line for a whole one. The closing chunk of size 0 also ends up here as an
        // empty string.
        return data.size() == size + 2 ? data.substr(0, size) : "";
    }

private:
    // Reads a byte at a time because there is no buffer to keep a surplus in: a larger read could
    // take bytes of the next chunk and lose them. When no further byte comes, it returns what it
    // has, possibly without the ending.
    std::string readUntil(std::string_view ending) {
        std::string bytes;
        while (!bytes.ends_with(ending)) {
            const std::string next = client_.receive(1);
            if (next.empty()) break;
            bytes += next;
        }
        return bytes;
    }

    TcpClient& client_;
};

// GET /traffic as the core answers it without a WebSocket upgrade (mihomo
// hub/route/server.go traffic): 200, application/json, chunked, one
// {"up":…,"down":…} line a second with the bytes the inbounds relayed in the
// last second (tunnel/statistic/manager.go), which add up to the totals of
// GET /connections.
TEST_F(StandinCore, TrafficStreamsTheRelayedBytesOfEachSecondAsJsonLines) {
    EchoServer echo;
    start(runtimeFile());
    TcpClient stream(controllerPort);
    // Uncompressed whatever the client accepts, as the core sends it: a
    // compressor would hold the lines back.
    ASSERT_TRUE(stream.send("GET /traffic HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip, br\r\n" + authorization +
                            "\r\n\r\n"));
    ChunkedReader reader(stream);
    const std::string head = reader.head();
    EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
    EXPECT_NE(head.find("Content-Type: application/json\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("Content-Encoding"), std::string::npos) << head;
    // The first line has to be zeros, as nothing has gone through an inbound yet. Requests to the
    // controller, this one included, do not count as traffic.
    EXPECT_EQ(reader.chunk(), "{\"up\":0,\"down\":0}\n");

    const std::string destination = "127.0.0.1:" + std::to_string(echo.port());
    TcpClient tunnel(httpPort);
    ASSERT_TRUE(tunnel.send("CONNECT " + destination + " HTTP/1.1\r\nHost: " + destination + "\r\n\r\n"));
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    ASSERT_EQ(tunnel.receive(established.size()), established);
    // The echo server returns what it gets, so the same 3000 bytes are expected in both
    // directions.
    const std::string payload(3000, 'x');
    ASSERT_TRUE(tunnel.send(payload));
    ASSERT_EQ(tunnel.receive(payload.size()), payload);

    // Every second is reported once: the lines add up to what was relayed,
    // and once it is all reported the seconds are quiet again.
    std::uint64_t up = 0;
    std::uint64_t down = 0;
    // The bytes may fall on either side of a second's boundary and come as one line of 3000 or,
    // say, 1000 and 2000, so the lines are summed. Five lines is the limit; the loop stops early
    // once both sums are reached.
    for (int line = 0; line < 5 && (up < payload.size() || down < payload.size()); ++line) {
        const std::string text = reader.chunk();
        ASSERT_TRUE(text.ends_with("}\n")) << text;
        const Json rates = Json::parse(text);
        // Key order is checked here on the text as it was sent, up before down.
        EXPECT_EQ(keysOf(rates), (std::vector<std::string>{"up", "down"})) << text;
        up += rates.at("up").get<std::uint64_t>();
        down += rates.at("down").get<std::uint64_t>();
    }
    EXPECT_EQ(up, payload.size());
    EXPECT_EQ(down, payload.size());
    // One more line must be quiet, which shows that bytes already reported are not reported again
    // in a later second.
    EXPECT_EQ(reader.chunk(), "{\"up\":0,\"down\":0}\n");
    const Json snapshot = get("/connections");
    // Exactly the payload: the CONNECT request and the core's answer to it are not part of the
    // totals.
    EXPECT_EQ(snapshot.at("uploadTotal"), payload.size());
    EXPECT_EQ(snapshot.at("downloadTotal"), payload.size());

    // The stream is behind the secret like every route.
    EXPECT_EQ(call("GET", "/traffic", "", "Authorization: Bearer wrong").status, 401);
}

TEST_F(StandinCore, Socks5ConnectReachesTheDestination) {
    EchoServer echo;
    start(runtimeFile());
    TcpClient client(socksPort);
    // The SOCKS5 greeting: version 5, one method offered, method 0 for no authentication. The
    // length is passed because the text contains a zero byte, at which a plain C string would end.
    ASSERT_TRUE(client.send(std::string("\x05\x01\x00", 3)));
    ASSERT_EQ(client.receive(2), std::string("\x05\x00", 2));
    const std::string request = std::string("\x05\x01\x00\x01\x7f\x00\x00\x01", 8) +
                                static_cast<char>(echo.port() >> 8) + static_cast<char>(echo.port() & 0xFF);
    ASSERT_TRUE(client.send(request));
    // A reply with an IPv4 address is 10 bytes: four of head, four of address and two of port. The
    // second byte is the result, where 0 means connected; the address and port returned are not
    // checked.
    const std::string reply = client.receive(10);
    ASSERT_EQ(reply.size(), 10u);
    EXPECT_EQ(reply.substr(0, 4), std::string("\x05\x00\x00\x01", 4));
    ASSERT_TRUE(client.send("pong"));
    EXPECT_EQ(client.receive(4), "pong");
    EXPECT_EQ(get("/connections").at("connections")[0].at("metadata").at("type"), "Socks5");
}

TEST_F(StandinCore, LauncherLeavesTheTunMarkerTheTestAsksFor) {
    const std::filesystem::path granted = files.home / ".lumox-tun-admin.ok";
    const std::filesystem::path refused = files.home / ".lumox-tun-cancel";
    // Never created, so the switch that names it stands for a core without the right.
    const std::filesystem::path capability = files.home / "absent-capability";
    const std::string tun = "tun:\n  enable: true\n  stack: system\n  auto-route: true\n";
    // Each row plants one marker, starts the core and looks at both. In the first row the stale
    // refusal has to give way to a granted marker; in the "unprivileged" rows the planted marker
    // must survive as it was, even though TUN is refused.
    const struct {
        std::string tunSwitch;
        std::string tail;
        std::filesystem::path staleMarker;  // present before the start
        std::filesystem::path present;      // after the start
        std::filesystem::path absent;
        bool tunRunning;
        bool logsRefusal;  // the real core's line on standard output
    } cases[] = {
        {"ok", tun, refused, granted, refused, true, false},
        {"cancel", tun, granted, refused, granted, false, true},
        // Nobody asks for rights: no marker is written or removed.
        {"unprivileged", tun, granted, granted, refused, false, true},
        {"unprivileged:" + capability.string(), tun, granted, granted, refused, false, true},
        // Without TUN no rights are asked for, and earlier markers stay as they are.
        {"ok", "", refused, refused, granted, false, false},
        {"unprivileged", "", refused, refused, granted, false, false},
    };
    for (const auto& run : cases) {
        // The runs share one folder, so markers of the previous run have to go before this one's
        // stale marker is planted. remove() does not mind a file that is not there.
        std::filesystem::remove(granted);
        std::filesystem::remove(refused);
        testing::writeText(run.staleMarker, "");
        start(runtimeFile("[HK 01, DIRECT]", "rule", run.tail), {{"LUMOX_STANDIN_TUN", run.tunSwitch}});
        const std::string label = run.tunSwitch + (run.tail.empty() ? " without TUN" : " with TUN");
        EXPECT_TRUE(std::filesystem::exists(run.present)) << label;
        EXPECT_FALSE(std::filesystem::exists(run.absent)) << label;
        // A refused start still brings the controller up, running without TUN.
        EXPECT_EQ(get("/configs").at("tun").at("enable"), run.tunRunning) << label;
        // Ended here and not through stop(), because the output is read afterwards and stop()
        // would drop the process object that holds it.
        core->terminate();
        ASSERT_EQ(core->waitForExit(exitLimit), std::optional<int>(0)) << label;
        // The comparison works both ways: the refusal line must be there when TUN is refused and
        // must be missing when it runs or was not asked for.
        EXPECT_EQ(core->standardOutput().find("Start TUN listening error: configure tun interface: operation not permitted") !=
                      std::string::npos,
                  run.logsRefusal)
            << label;
        EXPECT_EQ(core->standardError(), "") << label;
        core.reset();
    }
}

TEST_F(StandinCore, AnUnprivilegedCoreHoldsTheRightWhenItsCapabilityFileExistsAtStart) {
    const std::filesystem::path capability = files.home / "cap_net_admin";
    const std::string tun = "tun:\n  enable: true\n  stack: system\n  auto-route: true\n";
    // The file has to exist before the start. Its mere presence counts in this test, since it is
    // written empty.
    testing::writeText(capability, "");
    start(runtimeFile("[HK 01, DIRECT]", "rule", tun), {{"LUMOX_STANDIN_TUN", "unprivileged:" + capability.string()}});
    EXPECT_EQ(get("/configs").at("tun").at("enable"), true);
    // Read at start only, as a binary's capabilities are at exec.
    std::filesystem::remove(capability);
    // A forced reload applies the TUN settings again after the file has gone. TUN staying on shows
    // that the core kept what it found at the start and did not look again.
    EXPECT_EQ(call("PUT", "/configs?force=true", "{}").status, 204);
    EXPECT_EQ(get("/configs").at("tun").at("enable"), true);
    // With this switch no rights are asked for, so neither marker may appear, although TUN is
    // running.
    EXPECT_FALSE(std::filesystem::exists(files.home / ".lumox-tun-admin.ok"));
    EXPECT_FALSE(std::filesystem::exists(files.home / ".lumox-tun-cancel"));
}

}  // namespace
}  // namespace lumox

/*
 * Runs the core supervisor through a whole bridge whose core is a small shell script and whose
 * controller is an in-process server or an unused port. A test sets options and routes first,
 * starts the harness, then adds the launcher and a stored configuration, and asks for a start, a
 * restart or a page command. It then judges the result by the completion's answer, the launches
 * the script wrote down, the requests the server saw and the log lines. Some fixtures switch to
 * darwin's launcher markers or hold a launch half-way, to fix the order of events between threads.
 */
#include "runtime/core_supervisor.hpp"
#include "runtime/stale_core_patterns.hpp"

#include "standin_core/empty_country_database.hpp"
#include "support/bridge_harness.hpp"
#include "support/fake_http_server.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>
#include <unistd.h>

namespace lumox {
namespace {

using lumox::testing::awaited;
using lumox::testing::waitUntil;
using lumox::testing::BridgeHarness;
using lumox::testing::fastTimings;
using lumox::testing::FakeHttpServer;
using lumox::testing::readText;
using lumox::testing::writeText;

// A bridge whose core is a fake launcher script and whose controller is an
// in-process server (or nothing, on an unused port).
class CoreSupervisorTest : public ::testing::Test {
protected:
    // The platform is chosen when the harness is built and cannot be switched later, so darwin
    // tests use a derived fixture.
    explicit CoreSupervisorTest(PlatformKind kind = PlatformKind::Linux) : harness(kind) {}
    void SetUp() override {
        // Generous waits where the controller answers (a loaded machine is
        // slow); tests that expect a wait to run out shorten it.
        harness.options.timings = fastTimings;
        harness.options.ports.controller = lumox::testing::unusedPort();
    }
    // Adds the routes, starts the server and puts its port in the options. Tests call it before
    // harness.start(), and set answerOnlyTheLaunchedCore or listensAfterReads before that.
    void useFakeController() {
        fake.server.Get("/version", [this](const auto&, auto& response) {
            if (answerOnlyTheLaunchedCore) waitUntilTheLaunchedCoreIsReady();
            std::unique_lock lock(gateMutex);
            // The answer to /version stays back while the gate is closed. This keeps a restart
            // waiting for its controller for as long as a test needs.
            gateOpen.wait(lock, [this] { return gate; });
            response.set_content("{\"meta\":true,\"version\":\"v1.19.2\"}\n", "application/json");
        });
        // A core that has applied its configuration listens on its ports.
        fake.server.Get("/configs", [this](const auto&, auto& response) {
            // fetch_sub gives the value before the subtraction. From 3, the reads see 3, 2 and 1
            // and report closed ports, and the fourth sees 0 and reports them open. From the
            // default 0 the first read already finds them open.
            const bool open = listensAfterReads.fetch_sub(1) <= 0;
            response.set_content(Json{{"port", open ? harness.options.ports.http : 0},
                                      {"socks-port", open ? harness.options.ports.socks : 0}}
                                         .dump() + "\n",
                                 "application/json");
        });
        fake.server.Put("/configs", [this](const auto&, auto& response) {
            if (reloadRefusal.empty()) {
                response.status = 204;
                return;
            }
            response.status = 400;
            response.set_content(Json{{"message", reloadRefusal}}.dump() + "\n", "application/json");
        });
        fake.start();
        // The port is known only once the server has started, so this comes last.
        harness.options.ports.controller = fake.port();
    }
    void holdController() {
        std::lock_guard lock(gateMutex);
        gate = false;
    }
    // The flag changes under the mutex, so a handler about to wait cannot miss it. The waiters are
    // woken after the lock is given back.
    void releaseController() {
        {
            std::lock_guard lock(gateMutex);
            gate = true;
        }
        gateOpen.notify_all();
    }
    // A real core's controller answers only once that core is up, after its
    // launcher has left its markers. Tests about the markers tie the fake
    // controller to the current launch: the launcher ends with
    // readySignal(), and the controller waits for the launched process's own
    // signal (5 s at most).
    // Runs on the fake controller's thread: a core that never gets ready is
    // caught by the test's own checks of the answer.
    void waitUntilTheLaunchedCoreIsReady() {
        waitUntil(
            [&] {
                const auto process = harness.bridge->supervisor().mihomoProcess();
                // The pid in the file name ties the signal to the current launch; a file left by
                // an earlier launch in the same test does not count.
                return process && std::filesystem::exists(libs() / ("ready." + std::to_string(process->pid())));
            },
            std::chrono::seconds(5));
    }
    // $$ stands outside the single quotes so that the shell replaces it with its own pid. That is
    // the pid the supervisor holds, since it launches this script itself.
    std::string readySignal() const { return ": > '" + libs().string() + "/ready.'$$"; }
    std::filesystem::path libs() const { return harness.platform.libs; }
    // Each run adds one line with its arguments to "launches" before the body runs, so a body that
    // fails or never returns is still counted. The body may use "$2", the folder given after -d.
    void addLauncher(const std::string& body = "exit 0") {
        const auto launcher = libs() / "clash";
        writeText(launcher, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + (libs() / "launches").string() + "'\n" + body + "\n");
        std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    }
    std::size_t launches() const {
        const std::string text = readText(libs() / "launches");
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    // Stores a configuration that is ready to launch, which needs harness.start() first because
    // the bridge owns the store. Tests that go through page commands store the raw configuration
    // instead, and the runtime one is built from that.
    void storeRunnableConfig() {
        harness.bridge->protectedStore().writeProtectedString("mode: rule\n", harness.bridge->paths().protectedConfigPath);
    }
    // For lines written by another thread, possibly after the completion has already answered.
    bool waitForLogLine(const std::string& prefix) {
        return waitUntil([&] { return !linesStartingWith(prefix).empty(); }, std::chrono::seconds(5));
    }
    std::vector<std::string> linesStartingWith(const std::string& prefix) const { return harness.logLinesStartingWith(prefix); }

    BridgeHarness harness;
    FakeHttpServer fake;
    std::mutex gateMutex;
    std::condition_variable gateOpen;
    bool gate = true;
    bool answerOnlyTheLaunchedCore = false;
    // How many reads of /configs find the core not yet listening (applying).
    std::atomic<int> listensAfterReads{0};
    std::string reloadRefusal;  // the fake core's 400 message for PUT /configs; 204 when empty
};

// The pid of the one "native.mihomo.started" line.
pid_t startedCore(const std::vector<std::string>& started) {
    // The -1 must not reach kill(), where it would mean all the processes this user may signal.
    // Callers therefore check that the pid is above 0 first.
    if (started.size() != 1) return -1;
    return std::stoi(started.front().substr(std::string("native.mihomo.started: ").size()));
}

TEST_F(CoreSupervisorTest, RestartsThatArriveDuringARestartJoinIt) {
    useFakeController();
    harness.start();
    addLauncher();
    storeRunnableConfig();
    // Closed before the first restart, so that one is still waiting for its controller when the
    // other two arrive.
    holdController();

    std::mutex mutex;
    std::vector<std::pair<int, bool>> completions;
    std::promise<void> allDone;
    auto completion = [&](int which) {
        return [&, which](bool ok) {
            bool last = false;
            {
                std::lock_guard lock(mutex);
                completions.emplace_back(which, ok);
                // Decided under the lock, so exactly one of the three completions sees the count
                // reach 3 and sets the promise.
                last = completions.size() == 3;
            }
            // Set after unlocking: once it is set the test may end and destroy the mutex.
            if (last) allDone.set_value();
        };
    };
    auto& supervisor = harness.bridge->supervisor();
    supervisor.restartMihomoSerialized("restart", completion(1));
    supervisor.restartMihomoSerialized("restartForTun", completion(2));
    supervisor.restartMihomoSerialized("start", completion(3));
    releaseController();
    ASSERT_EQ(allDone.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    // Each caller gets its own answer, in the order asked, although a single launch served them
    // all.
    EXPECT_EQ(completions, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {3, true}}));
    EXPECT_EQ(launches(), 1u);
    const auto& paths = harness.bridge->paths();
    EXPECT_EQ(readText(libs() / "launches"), "-d " + paths.appSupportPath.string() + " -f " + paths.configYamlPath.string() + "\n");
    // The first restart is not a join, so two lines are expected for three requests.
    EXPECT_EQ(linesStartingWith("native.mihomo.restart.join: "),
              (std::vector<std::string>{"native.mihomo.restart.join: restartForTun", "native.mihomo.restart.join: start"}));
    EXPECT_EQ(linesStartingWith("native.mihomo.restart").front(), "native.mihomo.restart");
    // The plain runtime file is gone once the controller answered.
    EXPECT_FALSE(std::filesystem::exists(paths.configYamlPath));
}

TEST_F(CoreSupervisorTest, NoCoreAnywhereIsLoggedAndEndsTheRestartAtOnce) {
    // Far longer than awaited() waits: the restart must not wait for a controller.
    harness.options.timings.launchWaitMs = 60000;
    // Set here so that the result does not depend on a core installed on the machine that runs the
    // tests.
    harness.options.coreSearchPath = "";
    harness.start();
    storeRunnableConfig();
    std::promise<bool> result;
    harness.bridge->supervisor().restartMihomoSerialized("start", [&](bool ok) { result.set_value(ok); });
    EXPECT_FALSE(awaited(result.get_future()));
    const auto lines = linesStartingWith("native.mihomo.missingCore: ");
    ASSERT_EQ(lines.size(), 1u);
    // The log names the place in the data folder where a user can put a core of their own.
    EXPECT_NE(lines[0].find((harness.platform.appSupport / "core" / "mihomo").string()), std::string::npos) << lines[0];
}

TEST_F(CoreSupervisorTest, TheUsersOwnCoreRunsDirectlyInPlaceOfTheResourcesLauncher) {
    useFakeController();
    harness.start();
    // The resources launcher is present as well, so the test shows a choice between two runnable
    // cores. Each writes to its own file, and both would be given the same arguments.
    addLauncher();
    storeRunnableConfig();
    const auto own = harness.platform.appSupport / "core" / "mihomo";
    writeText(own, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + (libs() / "own-core-runs").string() + "'\n");
    std::filesystem::permissions(own, std::filesystem::perms::owner_all);
    std::promise<bool> result;
    harness.bridge->supervisor().restartMihomoSerialized("start", [&](bool ok) { result.set_value(ok); });
    EXPECT_TRUE(awaited(result.get_future()));
    const auto& paths = harness.bridge->paths();
    EXPECT_EQ(readText(libs() / "own-core-runs"), "-d " + paths.appSupportPath.string() + " -f " + paths.configYamlPath.string() + "\n");
    EXPECT_EQ(launches(), 0u);
    EXPECT_EQ(linesStartingWith("native.mihomo.core: "), std::vector<std::string>{"native.mihomo.core: " + own.string()});
}

// ensureMihomoRunning() with nothing to run is a quiet no: it launches nothing and logs no mihomo
// line. An explicit restart in the same state does log the missing configuration, as the next test
// shows.
TEST_F(CoreSupervisorTest, NoControllerAndNoConfigurationAnswersFalseWithoutLaunching) {
    harness.start();
    addLauncher();
    std::promise<bool> result;
    harness.bridge->supervisor().ensureMihomoRunning([&](bool ok) { result.set_value(ok); });
    EXPECT_FALSE(awaited(result.get_future()));
    EXPECT_EQ(launches(), 0u);
    EXPECT_TRUE(linesStartingWith("native.mihomo.").empty());
}

TEST_F(CoreSupervisorTest, MissingConfigurationStopsTheLaunch) {
    harness.options.timings.launchWaitMs = 300;
    harness.start();
    addLauncher();
    std::promise<bool> result;
    harness.bridge->supervisor().restartMihomoSerialized("start", [&](bool ok) { result.set_value(ok); });
    EXPECT_FALSE(awaited(result.get_future()));
    EXPECT_EQ(launches(), 0u);
    EXPECT_EQ(linesStartingWith("native.mihomo.missingConfig").size(), 1u);
}

// The controller answers from the beginning, yet with TUN on the first call restarts the core
// once. The second call finds that done and leaves the core alone, so two calls make one launch.
TEST_F(CoreSupervisorTest, TunRestartsARunningCoreOncePerRun) {
    useFakeController();
    writeText(harness.platform.appSupport / "lumox-local.json", R"({"tun": true})");
    harness.start();
    addLauncher();
    storeRunnableConfig();
    for (int call = 0; call < 2; ++call) {
        std::promise<bool> result;
        harness.bridge->supervisor().ensureMihomoRunning([&](bool ok) { result.set_value(ok); });
        EXPECT_TRUE(awaited(result.get_future()));
    }
    EXPECT_EQ(launches(), 1u);
    EXPECT_EQ(linesStartingWith("native.mihomo.ensureTunRestart").size(), 1u);
}

TEST_F(CoreSupervisorTest, ExitLineCarriesTheFirstThousandCharactersOfStandardError) {
    useFakeController();
    harness.start();
    // Writes 300 copies of a text of 9 characters, 2700 in all, so the log line has to be cut. The
    // é takes two bytes, which makes a cut by bytes differ from a cut by characters.
    addLauncher("i=0; while [ $i -lt 300 ]; do printf 'é12345678' >&2; i=$((i+1)); done; exit 3");
    storeRunnableConfig();
    std::promise<bool> result;
    harness.bridge->supervisor().restartMihomoSerialized("start", [&](bool ok) { result.set_value(ok); });
    awaited(result.get_future());
    // The restart can answer before the launcher's exit is logged, so the line is waited for.
    ASSERT_TRUE(waitForLogLine("native.mihomo.exit: "));
    std::string expected = "native.mihomo.exit: status=3 ";
    // 111 copies of 9 characters make 999, and the é added below is the thousandth. A limit
    // counted in bytes would end sooner, since every copy is 10 bytes long.
    for (int i = 0; i < 111; ++i) expected += "é12345678";
    expected += "é";
    EXPECT_EQ(linesStartingWith("native.mihomo.exit: "), std::vector<std::string>{expected});
    EXPECT_EQ(linesStartingWith("native.mihomo.started: ").size(), 1u);
}

TEST_F(CoreSupervisorTest, StaleCoresAreKilledPolitelyThenForcibly) {
    BridgeHarness darwin(PlatformKind::Darwin);
    darwin.options = harness.options;
    // The tool takes the place of the real pkill and records its arguments, so no process on the
    // machine is signalled.
    darwin.addFakeTool("pkill");
    darwin.start();
    darwin.bridge->supervisor().killStaleMihomo();
    // The whole data folder, escaped (the temporary home's name may hold a
    // metacharacter too), and only this user's processes.
    const std::string support = extendedRegexLiteral(darwin.home.path().string()) + "/Library/Application Support/";
    // The ending ( |$) lets the path end an argument or the command line, so a longer name such as
    // config.yaml.bak does not match.
    const std::vector<std::string> patterns = {
        "-f " + support + "lumox/\\.lumox-runtime-config\\.yaml( |$)",
        "clash\\.mihomo.* " + support + "lumox/config\\.yaml( |$)",
        "clash\\.mihomo.* " + support + "velarin/[^/]*config\\.yaml( |$)",
        "clash\\.mihomo.* " + support + "velarin/config\\.yaml( |$)"};
    // The "--" ends pkill's options. Without it the first pattern, which itself begins with "-f",
    // would be read as an option.
    const std::string user = "-u " + std::to_string(::geteuid()) + " -f -- ";
    std::vector<std::string> expected;
    for (const auto& pattern : patterns) expected.push_back(user + pattern);
    // The patterns all get pkill's default signal, SIGTERM, before the first -9 is sent, so a core
    // has a chance to end by itself.
    for (const auto& pattern : patterns) expected.push_back("-9 " + user + pattern);
    EXPECT_EQ(darwin.toolCalls("pkill"), expected);
}

TEST_F(CoreSupervisorTest, StartUpHandsTheCoreOnlyValidGeoData) {
    const std::string database = standin::emptyCountryDatabase("test");
    writeText(libs() / "Country.mmdb", database);
    // Plain text under a geo data name: it must not reach the data folder, where the core would
    // try to load it.
    writeText(libs() / "GeoSite.dat", "lumox stand-in geo data placeholder (GeoSite.dat)\n");
    writeText(libs() / "geoip.metadb", database);
    // The data folder already has a file of this name, but not a valid database, so start-up has
    // to replace it.
    writeText(harness.platform.appSupport / "geoip.metadb", "");
    harness.start();
    EXPECT_EQ(readText(harness.platform.appSupport / "Country.mmdb"), database);
    EXPECT_EQ(readText(harness.platform.appSupport / "geoip.metadb"), database);
    EXPECT_FALSE(std::filesystem::exists(harness.platform.appSupport / "GeoSite.dat"));
}

// darwin's launcher asks for the rights TUN needs and leaves markers.
class DarwinCoreSupervisorTest : public CoreSupervisorTest {
protected:
    DarwinCoreSupervisorTest() : CoreSupervisorTest(PlatformKind::Darwin) {}
};

TEST_F(CoreSupervisorTest, LinuxTakesNoAccountOfLauncherMarkers) {
    harness.options.timings.launchWaitMs = 300;  // nothing answers: the start gives up soon
    writeText(harness.platform.appSupport / "lumox-local.json", R"({"tun": true})");
    // The same state that makes darwin turn TUN off at start-up. On Linux neither the check nor
    // the start may act on it, so the setting stays on.
    writeText(harness.platform.appSupport / ".lumox-tun-cancel", "");
    harness.start();
    harness.bridge->protectedStore().writeProtectedString("proxies: []\n", harness.bridge->paths().protectedRawConfigPath);
    EXPECT_FALSE(harness.bridge->supervisor().tunAdminAuthorizationFailed());
    std::promise<bool> result;
    harness.bridge->supervisor().ensureMihomoRunning([&](bool ok) { result.set_value(ok); });
    awaited(result.get_future());
    EXPECT_TRUE(harness.bridge->settings().readTunSetting());
    EXPECT_TRUE(linesStartingWith("native.tun.admin.rollback.startup").empty());
}

// Three states are checked in turn: no marker means no refusal, the cancel marker alone means
// refusal, and the ok marker beside it overrules the cancel.
TEST_F(DarwinCoreSupervisorTest, TunRefusalNeedsTheCancelMarkerAlone) {
    harness.start();
    auto& supervisor = harness.bridge->supervisor();
    const auto folder = harness.platform.appSupport;
    EXPECT_FALSE(supervisor.tunAdminAuthorizationFailed());
    writeText(folder / ".lumox-tun-cancel", "");
    EXPECT_TRUE(supervisor.tunAdminAuthorizationFailed());
    writeText(folder / ".lumox-tun-admin.ok", "");
    EXPECT_FALSE(supervisor.tunAdminAuthorizationFailed());
}

TEST_F(DarwinCoreSupervisorTest, StartUpRollsBackARefusedTun) {
    // The setting and the marker are in place before the bridge starts, as if an earlier run had
    // been refused and ended there.
    writeText(harness.platform.appSupport / "lumox-local.json", R"({"tun": true})");
    writeText(harness.platform.appSupport / ".lumox-tun-cancel", "");
    harness.start();
    harness.bridge->protectedStore().writeProtectedString("proxies: []\n", harness.bridge->paths().protectedRawConfigPath);
    std::promise<bool> result;
    harness.bridge->supervisor().ensureMihomoRunning([&](bool ok) { result.set_value(ok); });
    awaited(result.get_future());
    EXPECT_FALSE(harness.bridge->settings().readTunSetting());
    EXPECT_EQ(linesStartingWith("native.tun.admin.rollback.startup").size(), 1u);
    // The rollback rebuilt the configuration without the TUN block.
    const std::string config = harness.bridge->protectedStore().readProtectedData(harness.bridge->paths().protectedConfigPath);
    EXPECT_EQ(config.find("tun:"), std::string::npos);
    // Shows that a configuration was really written. Without this check, the missing "tun:" above
    // would also hold for an empty one.
    EXPECT_NE(config.find("mode: rule"), std::string::npos);
}

TEST_F(DarwinCoreSupervisorTest, RefusedTunRightsRollBackWithASecondRestart) {
    // The supervisor reads the markers once the controller answers. An answer that came before the
    // launcher had written them would hide the refusal.
    answerOnlyTheLaunchedCore = true;
    useFakeController();
    harness.start();
    // The launcher reports refused rights the way the real one does: the
    // cancel marker alone, in the folder given with -d.
    addLauncher("touch \"$2/.lumox-tun-cancel\"; " + readySignal() + "; exit 0");
    harness.bridge->protectedStore().writeProtectedString("proxies: []\n", harness.bridge->paths().protectedRawConfigPath);
    const std::string script = harness.call("1", "setTun", Json::array({true}));
    EXPECT_TRUE(script.starts_with(R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("1", {)")) << script;
    // The page's call is resolved, not rejected: it is told that TUN is off, since the fallback
    // worked.
    EXPECT_NE(script.find(R"("tun":false)"), std::string::npos) << script;
    // One launch with TUN, and one without it after the refusal. The launcher leaves the cancel
    // marker the second time too, and that must not lead to a third launch.
    EXPECT_EQ(launches(), 2u);
    EXPECT_EQ(linesStartingWith("native.tun."),
              (std::vector<std::string>{"native.tun.set: true restart", "native.tun.admin.cancelled"}));
    EXPECT_EQ(linesStartingWith("native.mihomo.tun"),
              (std::vector<std::string>{"native.mihomo.tunSet", "native.mihomo.tunCancelFallback"}));
    EXPECT_FALSE(harness.bridge->supervisor().tunRuntimeEnsured());
}

TEST_F(DarwinCoreSupervisorTest, GrantedTunRightsKeepTunOn) {
    answerOnlyTheLaunchedCore = true;
    useFakeController();
    harness.start();
    addLauncher("touch \"$2/.lumox-tun-cancel\" \"$2/.lumox-tun-admin.ok\"; " + readySignal() + "; exit 0");
    harness.bridge->protectedStore().writeProtectedString("proxies: []\n", harness.bridge->paths().protectedRawConfigPath);
    // The page may send the setting as a word: 开启 ("turn on") counts as true.
    const std::string script = harness.call("1", "setTun", Json::array({"开启"}));
    EXPECT_NE(script.find(R"("tun":true)"), std::string::npos) << script;
    EXPECT_EQ(launches(), 1u);
    EXPECT_TRUE(harness.bridge->supervisor().tunRuntimeEnsured());
    EXPECT_NE(harness.bridge->protectedStore().readProtectedData(harness.bridge->paths().protectedConfigPath).find("tun:\n  enable: true"),
              std::string::npos);
}

TEST_F(CoreSupervisorTest, TunChangeThatNeverAnswersIsRejected) {
    harness.options.timings.launchWaitMs = 300;
    harness.start();
    addLauncher();
    harness.bridge->protectedStore().writeProtectedString("proxies: []\n", harness.bridge->paths().protectedRawConfigPath);
    EXPECT_EQ(harness.call("1", "setTun", Json::array({true})),
              R"(window.__nativeBridgeReject && window.__nativeBridgeReject("1", "mihomo restart timeout after TUN change");)");
    // The choice is kept although the restart failed. A timeout is no refusal of rights, so
    // nothing is rolled back.
    EXPECT_TRUE(harness.bridge->settings().readTunSetting());
}

TEST_F(CoreSupervisorTest, ACoreThatExitsBeforeItsControllerAnswersEndsTheWaitAtOnce) {
    // A wait far longer than the bound below: only the exit can end it in time.
    harness.options.timings.launchWaitMs = 120000;
    harness.start();
    addLauncher("echo 'Parse config error: proxy A is duplicated' >&2; exit 1");
    storeRunnableConfig();
    std::promise<bool> result;
    auto answered = result.get_future();
    harness.bridge->supervisor().restartMihomoSerialized("start", [&](bool ok) { result.set_value(ok); });
    // The bound of 20 s lies far below the launch wait of 120 s, so running out the wait would
    // fail here. The exit code seen by the supervisor then appears in the log line.
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(answered.get());
    EXPECT_EQ(linesStartingWith("native.mihomo.start.exit: "), std::vector<std::string>{"native.mihomo.start.exit: status=1"});
    EXPECT_FALSE(std::filesystem::exists(harness.bridge->paths().configYamlPath));
}

// The runtime file sets the ports: after a start and after reloads the only
// configuration call is the forced reload, and the reload answers with what
// the core said to it.
TEST_F(CoreSupervisorTest, AReloadIsAnsweredWithWhatTheCoreSaidAndNoPortsAreSent) {
    useFakeController();
    harness.start();
    addLauncher();
    storeRunnableConfig();
    auto& supervisor = harness.bridge->supervisor();
    std::promise<bool> started;
    supervisor.restartMihomoSerialized("start", [&](bool ok) { started.set_value(ok); });
    ASSERT_TRUE(awaited(started.get_future()));

    // Gives back what the supervisor reports: an empty optional when the core accepted the reload,
    // otherwise the error with the core's own message.
    const auto reload = [&] {
        std::promise<std::optional<BridgeError>> answered;
        supervisor.reloadOrRestartMihomo([&](std::optional<BridgeError> error) { answered.set_value(std::move(error)); });
        return awaited(answered.get_future());
    };
    EXPECT_EQ(reload(), std::nullopt);
    // Changes the answer to the next PUT /configs from 204 to 400, with this text as its message.
    reloadRefusal = "proxy A is the duplicate name";
    const auto refused = reload();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->description, "mihomo refused the configuration: proxy A is the duplicate name");
    EXPECT_EQ(linesStartingWith("native.mihomo.reload.refused: "),
              std::vector<std::string>{"native.mihomo.reload.refused: proxy A is the duplicate name"});
    // The refused reload started no core of its own.
    EXPECT_EQ(launches(), 1u);
    EXPECT_FALSE(std::filesystem::exists(harness.bridge->paths().configYamlPath));

    // Only reads besides the two reloads: the start's check of the ports.
    std::vector<std::string> configurationCalls;
    // Reads are left out because the start polls GET /configs to see the ports. A separate call
    // that set the ports would appear here as a third entry.
    for (const auto& request : fake.requests())
        if (request.target.starts_with("/configs") && request.method != "GET") configurationCalls.push_back(request.method + " " + request.target + " " + request.body);
    EXPECT_EQ(configurationCalls, (std::vector<std::string>{"PUT /configs?force=true {}", "PUT /configs?force=true {}"}));
}

// Another user's core (its own secret) or any other server on the controller
// port: the start fails at once, naming the port, and that program is never
// driven; the core we launched, which cannot open its controller there, is
// stopped first.
TEST_F(CoreSupervisorTest, AnotherProgramOnTheControllerPortIsNamedAndNotDriven) {
    const struct {
        const char* label;
        int status;
        std::string body;
    } cases[] = {
        {"a core with another secret", 401, "{\"message\":\"Unauthorized\"}\n"},
        {"a server that is no core", 200, "{\"hello\":\"world\"}"},
    };
    for (const auto& other : cases) {
        FakeHttpServer foreign;
        foreign.server.Get(".*", [&](const auto&, auto& response) {
            response.status = other.status;
            response.set_content(other.body, "application/json");
        });
        // Writes would succeed too, so a supervisor that wrongly drove this server would be caught
        // by the recorded requests and not by an error.
        foreign.server.Put(".*", [](const auto&, auto& response) { response.status = 204; });
        foreign.start();
        // Each row has its own bridge, so its log and its launched core are not mixed with the
        // other row's.
        BridgeHarness bridge;
        bridge.options.timings = fastTimings;
        // Far longer than the call's own bound: only noticing the port can answer in time.
        bridge.options.timings.launchWaitMs = 120000;
        bridge.options.ports.controller = foreign.port();
        bridge.start();
        const auto launcher = bridge.platform.libs / "clash";
        // exec replaces the shell with sleep under the same pid, so stopping that pid stops the
        // program itself and leaves no child behind.
        writeText(launcher, "#!/bin/sh\nexec sleep 60\n");
        std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
        bridge.bridge->protectedStore().writeProtectedString("proxies: []\n", bridge.bridge->paths().protectedRawConfigPath);

        EXPECT_EQ(bridge.call("1", "startProxy"),
                  "window.__nativeBridgeReject && window.__nativeBridgeReject(\"1\", \"port " + std::to_string(foreign.port()) +
                      " is used by another program\");")
            << other.label;
        EXPECT_EQ(bridge.logLinesStartingWith("native.mihomo.portTaken: "),
                  std::vector<std::string>{"native.mihomo.portTaken: port=" + std::to_string(foreign.port())})
            << other.label;
        EXPECT_TRUE(bridge.logLinesStartingWith("native.setProxy.try").empty()) << other.label;
        for (const auto& request : foreign.requests())
            EXPECT_EQ(request.method + " " + request.target, "GET /version") << other.label;
        const pid_t core = startedCore(bridge.logLinesStartingWith("native.mihomo.started: "));
        ASSERT_GT(core, 0) << other.label;
        // Signal 0 sends nothing and only asks whether the pid exists. A dead process that nobody
        // has waited for would still be found, so this also shows that it was reaped.
        EXPECT_NE(::kill(core, 0), 0) << other.label << ": the launched core still runs";
    }
}

// The core logs to standard output; a start it refuses ends with its fatal
// line (mihomo main.go), which the page is told at once, and its last lines
// reach the log.
TEST_F(CoreSupervisorTest, ACoreThatExitsAtStartRejectsAtOnceWithItsReasonAndItsLastLines) {
    harness.options.timings.launchWaitMs = 120000;
    harness.start();
    // Standard output gets 31 lines: the 30 numbered ones and the fatal one. The line on standard
    // error comes last, yet the reason told to the page has to be the fatal message.
    addLauncher(
        "i=1; while [ $i -le 30 ]; do echo \"line $i\"; i=$((i+1)); done\n"
        "echo 'time=\"2025-02-21T13:06:54.123456789Z\" level=fatal msg=\"Parse config error: proxy 0: missing port\"'\n"
        "echo 'launcher: core ended' >&2\n"
        "exit 1");
    harness.bridge->protectedStore().writeProtectedString("proxies: []\n", harness.bridge->paths().protectedRawConfigPath);

    EXPECT_EQ(harness.call("1", "putConfig"),
              "window.__nativeBridgeReject && window.__nativeBridgeReject(\"1\", "
              "\"mihomo exited with status 1: Parse config error: proxy 0: missing port\");");
    std::vector<std::string> expected;
    for (int line = 12; line <= 30; ++line) expected.push_back("native.mihomo.stdout: line " + std::to_string(line));
    expected.push_back(
        "native.mihomo.stdout: time=\"2025-02-21T13:06:54.123456789Z\" level=fatal msg=\"Parse config error: proxy 0: missing port\"");
    EXPECT_EQ(linesStartingWith("native.mihomo.stdout: "), expected);
    EXPECT_EQ(linesStartingWith("native.mihomo.stderr: "), std::vector<std::string>{"native.mihomo.stderr: launcher: core ended"});
}

// The controller answers while the core still applies its configuration: the
// start waits until the core listens on our ports.
TEST_F(CoreSupervisorTest, AStartWaitsUntilTheCoreListensOnItsPorts) {
    listensAfterReads = 3;
    useFakeController();
    harness.start();
    addLauncher();
    storeRunnableConfig();
    std::promise<bool> started;
    harness.bridge->supervisor().restartMihomoSerialized("start", [&](bool ok) { started.set_value(ok); });
    ASSERT_TRUE(awaited(started.get_future()));
    // The counter started at 3, so it has been read at least three times: the start did not answer
    // at the first sign of life from /version.
    EXPECT_LE(listensAfterReads.load(), 0);
    EXPECT_TRUE(linesStartingWith("native.mihomo.portTaken: ").empty());
}

// A core that never listens on them (another program holds the port) fails
// the start naming the port, and is stopped.
TEST_F(CoreSupervisorTest, ACoreThatNeverListensOnItsPortsFailsTheStartNamingThePort) {
    // More reads than can happen within the 300 ms wait below, so the ports never appear open.
    listensAfterReads = 1000000;
    harness.options.timings.launchWaitMs = 300;
    useFakeController();
    harness.start();
    addLauncher("exec sleep 60");
    storeRunnableConfig();
    std::promise<bool> started;
    harness.bridge->supervisor().restartMihomoSerialized("start", [&](bool ok) { started.set_value(ok); });
    EXPECT_FALSE(awaited(started.get_future()));
    // Neither port opens in this test, and the one named is the HTTP port.
    EXPECT_EQ(linesStartingWith("native.mihomo.portTaken: "),
              std::vector<std::string>{"native.mihomo.portTaken: port=" + std::to_string(harness.options.ports.http)});
    EXPECT_EQ(linesStartingWith("native.mihomo.start.stop: ").size(), 1u);
}

TEST_F(CoreSupervisorTest, ALaunchedCoreThatNeverAnswersIsStoppedBeforeTheStartFails) {
    harness.options.timings.launchWaitMs = 300;
    harness.start();
    addLauncher("exec sleep 60");
    storeRunnableConfig();
    auto& supervisor = harness.bridge->supervisor();
    std::promise<std::pair<bool, bool>> result;  // the start's answer, and whether the core ran then
    supervisor.restartMihomoSerialized("start", [&](bool ok) {
        // Looked at inside the completion, because the question is whether the core was already
        // stopped when the answer was given, not some time later.
        const auto process = supervisor.mihomoProcess();
        result.set_value({ok, process && process->isRunning()});
    });
    EXPECT_EQ(awaited(result.get_future()), std::make_pair(false, false));
    const pid_t core = startedCore(linesStartingWith("native.mihomo.started: "));
    ASSERT_GT(core, 0);
    EXPECT_EQ(linesStartingWith("native.mihomo.start.stop: "), std::vector<std::string>{"native.mihomo.start.stop: pid=" + std::to_string(core)});
    // It was stopped on purpose: no death for the watch.
    EXPECT_TRUE(linesStartingWith("native.mihomo.watch.").empty());
}

// The stale-core kill of a launch blocks until the test creates `release`.
class CoreSupervisorHeldLaunch : public CoreSupervisorTest {
protected:
    void SetUp() override {
        CoreSupervisorTest::SetUp();
        // Added after the base set-up and before a test starts the harness. The script loops until
        // the release file exists, which holds the launch at its stale-core step.
        harness.addFakeTool("pkill", "while [ ! -e '" + release().string() + "' ]; do sleep 0.01; done");
    }
    // A test that failed early must not leave the launch held for ever.
    void TearDown() override { releaseLaunch(); }
    std::filesystem::path release() const { return harness.toolsFolder() / "release"; }
    void releaseLaunch() const { writeText(release(), ""); }
    // Polls up to 500 times at 10 ms, about 5 s. A recorded pkill call is the sign that the launch
    // has reached the step where it is held.
    bool launchIsHeld() {
        for (int i = 0; i < 500; ++i) {
            if (!harness.toolCalls("pkill").empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(CoreSupervisorHeldLaunch, RestartWorkLeavesTheHttpSessionFree) {
    FakeHttpServer other;
    other.server.Get("/", [](const auto&, auto& response) { response.set_content("ok", "text/plain"); });
    other.start();
    harness.start();
    addLauncher();
    storeRunnableConfig();
    // The controller is down: the restart follows the probe's completion.
    harness.bridge->supervisor().ensureMihomoRunning([](bool) {});
    ASSERT_TRUE(launchIsHeld());
    std::promise<long> status;
    auto answered = status.get_future();
    HttpRequest request;
    request.url = other.base() + "/";
    // Goes through the shared session while the launch is blocked. If restart work ran in the
    // probe's completion on the session's own thread, this request could not be answered until the
    // release.
    HttpSession::shared().send(request, [&](HttpResult result) { const auto* response = std::get_if<HttpResponse>(&result);
        status.set_value(response ? response->status : 0); });
    const bool answeredWhileHeld = answered.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Released before the checks, so the launch can end whatever the outcome was.
    releaseLaunch();
    EXPECT_TRUE(answeredWhileHeld);
    // get() would block without limit if no answer had come, so it is called only when the wait
    // succeeded.
    if (answeredWhileHeld) {
        EXPECT_EQ(answered.get(), 200);
    }
}

TEST_F(CoreSupervisorHeldLaunch, ShutdownWaitsForALaunchUnderWayAndStopsItsCore) {
    harness.start();
    // A core that runs until it is stopped.
    addLauncher("exec sleep 60");
    storeRunnableConfig();
    std::promise<bool> result;
    harness.bridge->supervisor().restartMihomoSerialized("start", [&](bool ok) { result.set_value(ok); });
    ASSERT_TRUE(launchIsHeld());
    // Shutdown blocks until the launch under way has ended, so it needs a thread of its own while
    // the test releases the launch.
    std::thread shutdown([&] { harness.bridge->shutdown(); });
    // Waits up to about 5 s for shutdown to have begun. Released earlier, the launch could go on
    // as a normal start, and the test would miss the overlap it is about.
    for (int i = 0; i < 500 && !harness.bridge->supervisor().isStopping(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    releaseLaunch();
    shutdown.join();

    // No time limit is needed: the restart has to be answered, with false, before shutdown
    // returns.
    EXPECT_FALSE(result.get_future().get());
    const auto started = linesStartingWith("native.mihomo.started: ");
    // The core was in fact launched after the release, so the check below shows a core being
    // stopped and not one that never ran.
    ASSERT_EQ(started.size(), 1u);
    const pid_t core = std::stoi(started.front().substr(std::string("native.mihomo.started: ").size()));
    EXPECT_NE(::kill(core, 0), 0) << "the launched core still runs";
    EXPECT_FALSE(std::filesystem::exists(harness.bridge->paths().configYamlPath));
    EXPECT_EQ(harness.logLines().back(), "native.shutdown.complete");

    // A restart asked for after shutdown launches nothing.
    std::promise<bool> late;
    harness.bridge->supervisor().restartMihomoSerialized("start", [&](bool ok) { late.set_value(ok); });
    // The refusal also reaches its completion, so a caller that comes late is not left waiting.
    // The count of started lines stays at 1.
    EXPECT_FALSE(late.get_future().get());
    EXPECT_EQ(linesStartingWith("native.mihomo.started: ").size(), 1u);
    EXPECT_EQ(linesStartingWith("native.mihomo.restart.cancelled: "), std::vector<std::string>{"native.mihomo.restart.cancelled: shutdown"});
}

}  // namespace
}  // namespace lumox

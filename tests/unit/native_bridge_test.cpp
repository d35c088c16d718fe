/*
 * Drives the native bridge from the page's side: messages go in as text on a named channel, and
 * the tests look at the scripts sent back to the web view and the lines left in the log. Answers
 * travel through the harness's main queue, so a test must run that queue before it looks. Where
 * nothing should happen, a sentinel call is sent last and both lists are compared whole. The
 * start-up tests put files in place before start(), which is when they are read, tidied or
 * tightened. The last test covers lenient reading of switch arguments.
 */
#include "bridge/native_bridge.hpp"

#include "bridge/commands/command_support.hpp"
#include "platform/system/files.hpp"
#include "platform/vocabulary/data_paths.hpp"
#include "support/bridge_harness.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

using lumox::testing::BridgeHarness;
using lumox::testing::writeText;

// A call answered after everything sent before it: answers reach the page in
// the order they were given, so once the sentinel's answer is in, any answer
// or log line the earlier messages caused would be in too.
constexpr const char* sentinelAnswer = R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("sentinel", false);)";
// Ends in a space because the arguments follow the name, and an empty list is logged as nothing.
constexpr const char* sentinelLine = "native.bridge.call: sentinel ";

// No command has the name "sentinel", so it is answered with false and adds just its own call
// line.
void sendSentinel(BridgeHarness& harness) { EXPECT_EQ(harness.call("sentinel", "sentinel"), sentinelAnswer); }

TEST(NativeBridge, MalformedCallsAreDroppedWithoutATrace) {
    BridgeHarness harness;
    auto& bridge = harness.start();
    // In turn: a body that is text, one that is an array, a numeric id, a missing name and a null
    // name.
    const Json malformed[] = {
        Json("text body"),
        Json::array({"1", "getSettings"}),
        Json{{"id", 7}, {"name", "getSettings"}, {"args", Json::array()}},
        Json{{"id", "1"}, {"args", Json::array()}},
        Json{{"id", "1"}, {"name", Json()}},
    };
    for (const auto& body : malformed) EXPECT_FALSE(bridge.didReceiveScriptMessage("nativeBridge", body.dump())) << body;
    // A well-formed call on a channel the bridge does not know is dropped like the malformed ones.
    EXPECT_FALSE(bridge.didReceiveScriptMessage("somethingElse", Json{{"id", "1"}, {"name", "getSettings"}}.dump()));
    sendSentinel(harness);
    // Comparing the whole list shows that none of the dropped messages was answered, not even with
    // false.
    EXPECT_EQ(harness.webView->scripts(), std::vector<std::string>{sentinelAnswer});
    EXPECT_EQ(harness.logLines(), std::vector<std::string>{sentinelLine});
}

TEST(NativeBridge, UnknownNamesResolveFalseAfterExactlyOneCallLine) {
    BridgeHarness harness;
    harness.start();
    EXPECT_EQ(harness.call("5", "startproxy", Json::array({"x"})),
              R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("5", false);)");
    // The arguments are logged as compact JSON after the name, even for a name that nothing
    // handles.
    EXPECT_EQ(harness.logLines(), std::vector<std::string>{R"(native.bridge.call: startproxy ["x"])"});
}

TEST(NativeBridge, NonArrayArgsArriveAsAnEmptyArray) {
    BridgeHarness harness;
    auto& bridge = harness.start();
    bridge.didReceiveScriptMessage("nativeBridge", Json{{"id", "1"}, {"name", "nope"}, {"args", "not an array"}}.dump());
    bridge.didReceiveScriptMessage("nativeBridge", Json{{"id", "2"}, {"name", "nope"}}.dump());
    // Both answers must be in before the log is read; ASSERT ends the test if they do not come
    // within five seconds.
    ASSERT_TRUE(harness.mainQueue.runUntil([&] { return harness.webView->scripts().size() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(harness.logLines(), (std::vector<std::string>{"native.bridge.call: nope ", "native.bridge.call: nope "}));
}

TEST(NativeBridge, PageLogLinesReachTheLogUnanswered) {
    BridgeHarness harness;
    auto& bridge = harness.start();
    // False here does not mean the line was refused: it reaches the log, but there is no call to
    // answer.
    EXPECT_FALSE(bridge.didReceiveScriptMessage("nativeLog", Json{{"message", "page.boot: ok token=abc"}}.dump()));
    sendSentinel(harness);
    EXPECT_EQ(harness.webView->scripts(), std::vector<std::string>{sentinelAnswer});
    // The value after token= is masked on its way into the log, so what the page wrote and what is
    // stored differ.
    EXPECT_EQ(harness.logLines(), (std::vector<std::string>{"page.boot: ok token=***", sentinelLine}));
}

TEST(NativeBridge, GetSettingsAnswersTheRecordWithoutCreatingIt) {
    BridgeHarness harness;
    harness.start();
    // start() has already written this file, so it must go for the test to show that reading
    // settings does not bring it back.
    std::filesystem::remove(harness.platform.appSupport / "lumox-local.json");
    const std::string script = harness.call("1", "getSettings");
    EXPECT_EQ(script,
              "window.__nativeBridgeResolve && window.__nativeBridgeResolve(\"1\", "
              R"({"apiBase":"","autoLaunch":false,"lastSelectedProxyGroup":"SELECT","lastSelectedProxyName":"",)"
              R"("mode":"rule","proxyEnabled":false,"tun":false});)");
    EXPECT_FALSE(std::filesystem::exists(harness.platform.appSupport / "lumox-local.json"));
}

TEST(NativeBridge, AnswersAreDiscardedOnceTheWebViewIsGone) {
    BridgeHarness harness;
    auto& bridge = harness.start();
    bridge.didReceiveScriptMessage("nativeBridge", Json{{"id", "1"}, {"name", "getSettings"}}.dump());
    // Keeps the web view object alive after the harness lets go of it, so that its recorded
    // scripts can still be read at the end.
    auto recorder = harness.webView;
    harness.webView.reset();
    // The answer is still waiting in the main queue, which has not run since the call, so it is
    // delivered only after the web view has gone.
    bridge.setWebView(std::weak_ptr<WebView>());
    // The answer was posted to the main queue before this marker task.
    bool drained = false;
    harness.mainQueue.async([&] { drained = true; });
    ASSERT_TRUE(harness.mainQueue.runUntil([&] { return drained; }, std::chrono::seconds(5)));
    EXPECT_TRUE(recorder->scripts().empty());
}

// With no settings file beforehand, start-up gives the defaults: proxy not wanted, revision 0,
// group "SELECT" and an empty name. Mode 0700 keeps other users out of the folder.
TEST(NativeBridgeStartUp, CreatesTheFolderOwnerOnlyWithSettings) {
    BridgeHarness harness;
    harness.start();
    EXPECT_EQ(permissionsOf(harness.platform.appSupport), 0700u);
    EXPECT_TRUE(std::filesystem::exists(harness.platform.appSupport / "lumox-local.json"));
    EXPECT_FALSE(harness.bridge->isSystemProxyDesired());
    EXPECT_EQ(harness.bridge->systemProxyRevision(), 0);
    EXPECT_EQ(harness.bridge->rememberedSelection().group, "SELECT");
    EXPECT_EQ(harness.bridge->rememberedSelection().name, "");
}

// A leftover is named with a dot, the target file's name, ".tmp-" and sixteen hex digits. A target
// that itself starts with a dot therefore gives two dots, as in the first entry.
TEST(NativeBridgeStartUp, RemovesOnlyOurLeftoverTemporaryFilesAndTightensSecrets) {
    BridgeHarness harness;
    const auto appSupport = harness.platform.appSupport;
    const auto autostart = DataPaths::from(harness.platform).launchAgentPath.parent_path();
    const std::string digits = "0123456789abcdef";
    const std::vector<std::filesystem::path> leftovers = {
        appSupport / ("..lumox-runtime-config.yaml.tmp-" + digits), appSupport / (".lumox-local.json.tmp-" + digits),
        autostart / (".com.lumox.native.desktop.tmp-" + digits)};
    // Each misses in one way: no leading dot, too few digits, a "g" among the digits, or a suffix
    // after them. The autostart folder also holds other programs' entries, so there even a
    // perfectly formed temporary name stays if it is not for our entry.
    const std::vector<std::filesystem::path> others = {
        appSupport / ("notes.tmp-" + digits), appSupport / ".x.tmp-0123", appSupport / ".x.tmp-0123456789abcdeg",
        appSupport / (".x.tmp-" + digits + ".bak"), autostart / "other.desktop", autostart / (".other.desktop.tmp-" + digits)};
    for (const auto& file : leftovers) writeText(file, "proxies: secret");
    for (const auto& file : others) writeText(file, "theirs");
    // A folder stays even when its name has the temporary form, since only files are removed.
    std::filesystem::create_directories(appSupport / (".folder.tmp-" + digits));
    const std::pair<const char*, mode_t> protectedFiles[] = {
        {".lumox-controller-secret", 0644}, {".lumox-subscribe.dat", 0666}, {".lumox-config.dat", 0640}};
    for (const auto& [name, mode] : protectedFiles) {
        writeText(appSupport / name, "x");
        // Set explicitly because the mode a new file gets depends on the umask.
        setPermissions(appSupport / name, mode);
    }

    harness.start();
    for (const auto& file : leftovers) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const auto& file : others) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(std::filesystem::is_directory(appSupport / (".folder.tmp-" + digits)));
    // Whatever wider mode they had, 0644, 0666 or 0640, all three end as 0600.
    for (const auto& [name, mode] : protectedFiles) EXPECT_EQ(permissionsOf(appSupport / name), 0600u) << name;
}

// A missing group falls back to "SELECT", but an empty one is kept as empty. Values of the wrong
// type count as missing: the name 5 becomes "" and the text "true" does not switch the proxy on.
TEST(NativeBridgeStartUp, LoadsTheRememberedValues) {
    struct Case {
        const char* settings;
        const char* group;
        const char* name;
        bool proxyEnabled;
    };
    const Case cases[] = {
        {R"({"lastSelectedProxyGroup": "", "lastSelectedProxyName": "HK 01", "proxyEnabled": true})", "", "HK 01", true},
        {R"({"lastSelectedProxyName": 5, "proxyEnabled": "true"})", "SELECT", "", false},
        {R"({"lastSelectedProxyGroup": "Lumox", "proxyEnabled": false})", "Lumox", "", false},
    };
    for (const auto& c : cases) {
        // A new harness for each case, because the values are loaded at start-up.
        BridgeHarness harness;
        writeText(harness.platform.appSupport / "lumox-local.json", c.settings);
        harness.start();
        EXPECT_EQ(harness.bridge->rememberedSelection().group, c.group) << c.settings;
        EXPECT_EQ(harness.bridge->rememberedSelection().name, c.name) << c.settings;
        EXPECT_EQ(harness.bridge->isSystemProxyDesired(), c.proxyEnabled) << c.settings;
    }
}

// The second call must be harmless and add no second line.
TEST(NativeBridgeShutdown, LogsCompletionLastAndOnlyOnce) {
    BridgeHarness harness;
    harness.start();
    harness.bridge->shutdown();
    harness.bridge->shutdown();
    EXPECT_EQ(harness.logLines(), std::vector<std::string>{"native.shutdown.complete"});
}

// Text must match a whole word: "YES" counts, but "Y" does not, and nothing is trimmed, so "ON "
// is false. A number counts only if it equals 1. In an object only a real boolean is taken, so
// "yes" under enabled is passed over and autoLaunch decides.
TEST(BoolArg, ReadsSwitchArgumentsLeniently) {
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {R"("on")", true}, {R"("开启")", true}, {R"("启用")", true}, {R"("YES")", true},
        {R"("1")", true}, {R"({"enabled": true})", true}, {R"({"openAtLogin": true})", true},
        {R"({"autoLaunch": true})", true}, {"1", true}, {"1.0", true},
        {"false", false}, {R"("ON ")", false}, {R"(" true")", false}, {R"("Y")", false}, {R"("0")", false},
        {"{}", false}, {R"({"enabled": "yes"})", false}, {R"({"enabled": "yes", "autoLaunch": true})", true},
        {"2", false}, {"0", false}, {"null", false}, {"[true]", false},
    };
    for (const auto& [value, expected] : cases) {
        const Json parsed = Json::parse(value);
        EXPECT_EQ(boolArg(&parsed), expected) << value;
    }
    // A null pointer stands for an argument that was not given and reads as off.
    EXPECT_FALSE(boolArg(nullptr));
}

}  // namespace
}  // namespace lumox

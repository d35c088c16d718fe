#include "runtime/system_proxy.hpp"

#include "platform/system/files.hpp"
#include "support/log_lines.hpp"
#include "support/system_proxy_fakes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace lumox {
namespace {

using testing::answer;
using testing::linesStartingWith;
using testing::readText;
using testing::RecordedRun;
using testing::shellQuoted;
using testing::SystemProxyFakes;
using testing::writeText;
using Runs = std::vector<RecordedRun>;
using Lines = std::vector<std::string>;

// The listing as networksetup prints it: its header line, enabled services,
// a disabled one and an empty line.
const std::string serviceListing =
    "An asterisk (*) denotes that a network service is disabled.\n"
    "Wi-Fi\n"
    "*Bluetooth PAN\n"
    "\n"
    "  USB 10/100/1000 LAN \n";

const std::string gnomeSchemas = "org.gnome.desktop.interface\norg.gnome.system.proxy\norg.gnome.system.proxy.http\n";

// `count` times "é" (two bytes each).
std::string accented(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xC3\xA9";
    return text;
}

std::size_t countRuns(const Runs& runs, const RecordedRun& run) {
    return static_cast<std::size_t>(std::count(runs.begin(), runs.end(), run));
}

TEST(SystemProxyNetworksetup, ChangesEveryEnabledServiceWithTheExactArgumentLists) {
    SystemProxyFakes fakes(PlatformKind::Darwin);
    fakes.installSysproxy();
    fakes.installTool("networksetup", answer("-listallnetworkservices", serviceListing));
    SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log);

    proxy.enableSystemProxy();
    EXPECT_EQ(fakes.takeRuns(), (Runs{
                                    {"sysproxy", "-stop"},
                                    {"sysproxy", "-http", "127.0.0.1:33210"},
                                    {"sysproxy", "-https", "127.0.0.1:33210"},
                                    {"sysproxy", "-socks", "127.0.0.1:33211"},
                                    {"networksetup", "-listallnetworkservices"},
                                    {"networksetup", "-setwebproxy", "Wi-Fi", "127.0.0.1", "33210"},
                                    {"networksetup", "-setwebproxystate", "Wi-Fi", "on"},
                                    {"networksetup", "-setsecurewebproxy", "Wi-Fi", "127.0.0.1", "33210"},
                                    {"networksetup", "-setsecurewebproxystate", "Wi-Fi", "on"},
                                    {"networksetup", "-setsocksfirewallproxy", "Wi-Fi", "127.0.0.1", "33211"},
                                    {"networksetup", "-setsocksfirewallproxystate", "Wi-Fi", "on"},
                                    {"networksetup", "-setwebproxy", "USB 10/100/1000 LAN", "127.0.0.1", "33210"},
                                    {"networksetup", "-setwebproxystate", "USB 10/100/1000 LAN", "on"},
                                    {"networksetup", "-setsecurewebproxy", "USB 10/100/1000 LAN", "127.0.0.1", "33210"},
                                    {"networksetup", "-setsecurewebproxystate", "USB 10/100/1000 LAN", "on"},
                                    {"networksetup", "-setsocksfirewallproxy", "USB 10/100/1000 LAN", "127.0.0.1", "33211"},
                                    {"networksetup", "-setsocksfirewallproxystate", "USB 10/100/1000 LAN", "on"},
                                }));
    EXPECT_EQ(fakes.takeLogLines(), (Lines{
                                        "native.sysproxy.enable: stop=true http=true https=true socks=true",
                                        "native.networksetup.enable: Wi-Fi=true",
                                        "native.networksetup.enable: USB 10/100/1000 LAN=true",
                                    }));

    proxy.disableSystemProxy();
    EXPECT_EQ(fakes.takeRuns(), (Runs{
                                    {"sysproxy", "-stop"},
                                    {"networksetup", "-listallnetworkservices"},
                                    {"networksetup", "-setwebproxystate", "Wi-Fi", "off"},
                                    {"networksetup", "-setsecurewebproxystate", "Wi-Fi", "off"},
                                    {"networksetup", "-setsocksfirewallproxystate", "Wi-Fi", "off"},
                                    {"networksetup", "-setwebproxystate", "USB 10/100/1000 LAN", "off"},
                                    {"networksetup", "-setsecurewebproxystate", "USB 10/100/1000 LAN", "off"},
                                    {"networksetup", "-setsocksfirewallproxystate", "USB 10/100/1000 LAN", "off"},
                                }));
    EXPECT_EQ(fakes.takeLogLines(), (Lines{
                                        "native.sysproxy.disable: stop=true",
                                        "native.networksetup.disable: Wi-Fi=true",
                                        "native.networksetup.disable: USB 10/100/1000 LAN=true",
                                    }));
}

TEST(SystemProxyNetworksetup, FailingRunsAreReportedPerServiceWithoutStoppingTheOthers) {
    SystemProxyFakes fakes(PlatformKind::Darwin);
    fakes.installSysproxy("[ \"$1\" = -https ] && exit 1");
    fakes.installTool("networksetup", answer("-listallnetworkservices", "Wi-Fi\nEthernet\n") +
                                          "[ \"$1\" = -setwebproxystate ] && [ \"$2\" = Wi-Fi ] && exit 1");
    SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log, 18080, 11080);

    proxy.enableSystemProxy();
    EXPECT_EQ(fakes.takeRuns(), (Runs{
                                    {"sysproxy", "-stop"},
                                    {"sysproxy", "-http", "127.0.0.1:18080"},
                                    {"sysproxy", "-https", "127.0.0.1:18080"},
                                    {"sysproxy", "-socks", "127.0.0.1:11080"},
                                    {"networksetup", "-listallnetworkservices"},
                                    {"networksetup", "-setwebproxy", "Wi-Fi", "127.0.0.1", "18080"},
                                    {"networksetup", "-setwebproxystate", "Wi-Fi", "on"},
                                    {"networksetup", "-setsecurewebproxy", "Wi-Fi", "127.0.0.1", "18080"},
                                    {"networksetup", "-setsecurewebproxystate", "Wi-Fi", "on"},
                                    {"networksetup", "-setsocksfirewallproxy", "Wi-Fi", "127.0.0.1", "11080"},
                                    {"networksetup", "-setsocksfirewallproxystate", "Wi-Fi", "on"},
                                    {"networksetup", "-setwebproxy", "Ethernet", "127.0.0.1", "18080"},
                                    {"networksetup", "-setwebproxystate", "Ethernet", "on"},
                                    {"networksetup", "-setsecurewebproxy", "Ethernet", "127.0.0.1", "18080"},
                                    {"networksetup", "-setsecurewebproxystate", "Ethernet", "on"},
                                    {"networksetup", "-setsocksfirewallproxy", "Ethernet", "127.0.0.1", "11080"},
                                    {"networksetup", "-setsocksfirewallproxystate", "Ethernet", "on"},
                                }));
    EXPECT_EQ(fakes.takeLogLines(), (Lines{
                                        "native.sysproxy.enable: stop=true http=true https=false socks=true",
                                        "native.networksetup.enable: Wi-Fi=false",
                                        "native.networksetup.enable: Ethernet=true",
                                    }));

    proxy.disableSystemProxy();
    EXPECT_EQ(fakes.takeRuns().size(), 1u + 1u + 3u + 3u);
    EXPECT_EQ(fakes.takeLogLines(), (Lines{
                                        "native.sysproxy.disable: stop=true",
                                        "native.networksetup.disable: Wi-Fi=false",
                                        "native.networksetup.disable: Ethernet=true",
                                    }));
}

TEST(SystemProxyNetworksetup, AnUnreadableOrEmptyServiceListChangesNothing) {
    struct Case {
        std::string behaviour;
        Lines lines;
    };
    const std::vector<Case> cases = {
        // Standard output comes before standard error; at most 180 characters
        // (not bytes) of them reach the log.
        {"if [ \"$1\" = -listallnetworkservices ]; then printf 'Error: '; printf '%s' " + shellQuoted(accented(200)) +
             " >&2; exit 4; fi",
         {"native.sysproxy.missing", "native.networksetup.services.error: Error: " + accented(173),
          "native.networksetup.noServices"}},
        {answer("-listallnetworkservices", "An asterisk (*) denotes that a network service is disabled.\n*Wi-Fi\n"),
         {"native.sysproxy.missing", "native.networksetup.noServices"}},
    };
    for (const auto& c : cases) {
        SystemProxyFakes fakes(PlatformKind::Darwin);
        fakes.installTool("networksetup", c.behaviour);
        SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log);
        proxy.enableSystemProxy();
        EXPECT_EQ(fakes.takeRuns(), (Runs{{"networksetup", "-listallnetworkservices"}}));
        EXPECT_EQ(fakes.takeLogLines(), c.lines);
    }
}

// The sysproxy tool beside the core belongs to darwin: there a missing tool
// is logged when turning on and the services are still changed; on linux the
// desktops' settings are the system proxy, and a tool in the libs folder is
// never run.
TEST(SystemProxyTool, OnlyDarwinRunsTheToolAndTheServicesAreChangedWithoutIt) {
    struct Case {
        PlatformKind kind;
        bool toolInstalled;
        std::string program;
        std::string behaviour;
        Lines enableLines;
        Lines disableLines;
        std::size_t enableRuns;
        std::size_t disableRuns;
    };
    const std::vector<Case> cases = {
        {PlatformKind::Darwin, false, "networksetup", answer("-listallnetworkservices", "Wi-Fi\n"),
         {"native.sysproxy.missing", "native.networksetup.enable: Wi-Fi=true"},
         {"native.networksetup.disable: Wi-Fi=true"}, 1 + 6, 1 + 3},
        {PlatformKind::Linux, false, "gsettings", answer("list-schemas", gnomeSchemas),
         {"native.desktopProxy.enable: GNOME=true"}, {"native.desktopProxy.disable: GNOME=true"}, 1 + 7, 1 + 1},
        {PlatformKind::Linux, true, "gsettings", answer("list-schemas", gnomeSchemas),
         {"native.desktopProxy.enable: GNOME=true"}, {"native.desktopProxy.disable: GNOME=true"}, 1 + 7, 1 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind == PlatformKind::Darwin ? "darwin" : "linux") +
                     (c.toolInstalled ? " with the tool" : " without the tool"));
        SystemProxyFakes fakes(c.kind);
        if (c.toolInstalled) fakes.installSysproxy();
        fakes.installTool(c.program, c.behaviour);
        SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log);

        proxy.enableSystemProxy();
        const Runs enableRuns = fakes.takeRuns();
        EXPECT_EQ(enableRuns.size(), c.enableRuns);
        EXPECT_EQ(fakes.takeLogLines(), c.enableLines);

        proxy.disableSystemProxy();
        const Runs disableRuns = fakes.takeRuns();
        EXPECT_EQ(disableRuns.size(), c.disableRuns);
        EXPECT_EQ(fakes.takeLogLines(), c.disableLines);
        for (const Runs& runs : {enableRuns, disableRuns}) {
            for (const auto& run : runs) EXPECT_EQ(run.front(), c.program);
        }
    }
}

// A sysproxy tool in the core's folder stays unused on linux.
TEST(SystemProxyDesktop, GnomeProxySettingsAreSetAndSwitchedOffWithGsettings) {
    SystemProxyFakes fakes(PlatformKind::Linux);
    fakes.installSysproxy();
    fakes.installTool("gsettings", answer("list-schemas", gnomeSchemas));
    SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log);

    proxy.enableSystemProxy();
    EXPECT_EQ(fakes.takeRuns(), (Runs{
                                    {"gsettings", "list-schemas"},
                                    {"gsettings", "set", "org.gnome.system.proxy", "mode", "manual"},
                                    {"gsettings", "set", "org.gnome.system.proxy.http", "host", "127.0.0.1"},
                                    {"gsettings", "set", "org.gnome.system.proxy.http", "port", "33210"},
                                    {"gsettings", "set", "org.gnome.system.proxy.https", "host", "127.0.0.1"},
                                    {"gsettings", "set", "org.gnome.system.proxy.https", "port", "33210"},
                                    {"gsettings", "set", "org.gnome.system.proxy.socks", "host", "127.0.0.1"},
                                    {"gsettings", "set", "org.gnome.system.proxy.socks", "port", "33211"},
                                }));
    EXPECT_EQ(fakes.takeLogLines(), (Lines{"native.desktopProxy.enable: GNOME=true"}));

    proxy.disableSystemProxy();
    EXPECT_EQ(fakes.takeRuns(), (Runs{
                                    {"gsettings", "list-schemas"},
                                    {"gsettings", "set", "org.gnome.system.proxy", "mode", "none"},
                                }));
    EXPECT_EQ(fakes.takeLogLines(), (Lines{"native.desktopProxy.disable: GNOME=true"}));
}

TEST(SystemProxyDesktop, KdeProxySettingsAreWrittenIntoKioslavercWithoutTheConfigWriter) {
    SystemProxyFakes fakes(PlatformKind::Linux);
    fakes.installTool("kwriteconfig5");
    const fs::path kioslaverc = fakes.platform.desktopConfig / "kioslaverc";
    fs::create_directories(kioslaverc.parent_path());
    writeText(kioslaverc, "[Cache]\nMaxCacheSize=5120\n\n[Proxy Settings]\nNoProxyFor=localhost\n");
    SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log);

    proxy.enableSystemProxy();
    EXPECT_EQ(fakes.takeRuns(), Runs{});
    EXPECT_EQ(readText(kioslaverc), "[Cache]\nMaxCacheSize=5120\n\n[Proxy Settings]\nNoProxyFor=localhost\n"
                                    "ProxyType=1\nhttpProxy=http://127.0.0.1 33210\nhttpsProxy=http://127.0.0.1 33210\n"
                                    "socksProxy=socks://127.0.0.1 33211\n");
    EXPECT_EQ(fakes.takeLogLines(), (Lines{"native.desktopProxy.enable: KDE=true"}));

    proxy.disableSystemProxy();
    EXPECT_EQ(fakes.takeRuns(), Runs{});
    EXPECT_EQ(readText(kioslaverc), "[Cache]\nMaxCacheSize=5120\n\n[Proxy Settings]\nNoProxyFor=localhost\n"
                                    "ProxyType=0\nhttpProxy=http://127.0.0.1 33210\nhttpsProxy=http://127.0.0.1 33210\n"
                                    "socksProxy=socks://127.0.0.1 33211\n");
    EXPECT_EQ(fakes.takeLogLines(), (Lines{"native.desktopProxy.disable: KDE=true"}));
}

// A kioslaverc the direct rewrite leaves to KConfig (here a link into a
// folder of dotfiles, which KConfig writes through) goes through the config
// writer, the newest one installed, once per key.
TEST(SystemProxyDesktop, KdeProxySettingsAreWrittenWithTheNewestConfigWriter) {
    struct Case {
        std::vector<std::string> installed;
        std::string used;
    };
    const std::vector<Case> cases = {
        {{"kwriteconfig5"}, "kwriteconfig5"},
        {{"kwriteconfig5", "kwriteconfig6"}, "kwriteconfig6"},
    };
    const std::string kept = "[Proxy Settings]\nProxyType=0\n";
    for (const auto& c : cases) {
        SystemProxyFakes fakes(PlatformKind::Linux);
        for (const auto& name : c.installed) fakes.installTool(name);
        const fs::path dotfile = fakes.root / "dotfiles" / "kioslaverc";
        fs::create_directories(dotfile.parent_path());
        writeText(dotfile, kept);
        fs::create_directories(fakes.platform.desktopConfig);
        fs::create_symlink(dotfile, fakes.platform.desktopConfig / "kioslaverc");
        SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log);
        const auto kioslavercRun = [&](const std::string& key, const std::string& value) {
            return RecordedRun{c.used, "--file", "kioslaverc", "--group", "Proxy Settings", "--key", key, value};
        };

        proxy.enableSystemProxy();
        EXPECT_EQ(fakes.takeRuns(), (Runs{
                                        kioslavercRun("ProxyType", "1"),
                                        kioslavercRun("httpProxy", "http://127.0.0.1 33210"),
                                        kioslavercRun("httpsProxy", "http://127.0.0.1 33210"),
                                        kioslavercRun("socksProxy", "socks://127.0.0.1 33211"),
                                    }));
        EXPECT_EQ(fakes.takeLogLines(), (Lines{"native.desktopProxy.enable: KDE=true"}));

        proxy.disableSystemProxy();
        EXPECT_EQ(fakes.takeRuns(), (Runs{kioslavercRun("ProxyType", "0")}));
        EXPECT_EQ(fakes.takeLogLines(), (Lines{"native.desktopProxy.disable: KDE=true"}));
        EXPECT_EQ(readText(dotfile), kept);
        EXPECT_TRUE(fs::is_symlink(fakes.platform.desktopConfig / "kioslaverc"));
    }
}

TEST(SystemProxyDesktop, BothDesktopsAreChangedAndEachReportsItsOwnResult) {
    SystemProxyFakes fakes(PlatformKind::Linux);
    fakes.installTool("gsettings", answer("list-schemas", gnomeSchemas) + "exit 1");
    fakes.installTool("kwriteconfig5");
    SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log);

    proxy.disableSystemProxy();
    EXPECT_EQ(fakes.takeRuns(), (Runs{
                                    {"gsettings", "list-schemas"},
                                    {"gsettings", "set", "org.gnome.system.proxy", "mode", "none"},
                                }));
    EXPECT_EQ(readText(fakes.platform.desktopConfig / "kioslaverc"), "[Proxy Settings]\nProxyType=0\n");
    EXPECT_EQ(fakes.takeLogLines(), (Lines{
                                        "native.desktopProxy.disable: GNOME=false",
                                        "native.desktopProxy.disable: KDE=true",
                                    }));
}

TEST(SystemProxyDesktop, WithoutADesktopProxyBackendNothingIsChanged) {
    struct Case {
        std::string name;
        std::string gsettings;  // empty: not installed
    };
    const std::vector<Case> cases = {
        {"no programs", ""},
        {"schema missing", answer("list-schemas", "org.gnome.desktop.interface\norg.gnome.system.proxy.http\n")},
        {"listing fails", answer("list-schemas", gnomeSchemas, 1)},
    };
    for (const auto& c : cases) {
        SystemProxyFakes fakes(PlatformKind::Linux);
        if (!c.gsettings.empty()) fakes.installTool("gsettings", c.gsettings);
        SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log);

        proxy.enableSystemProxy();
        const Runs listingOnly = c.gsettings.empty() ? Runs{} : Runs{{"gsettings", "list-schemas"}};
        EXPECT_EQ(fakes.takeRuns(), listingOnly) << c.name;
        EXPECT_EQ(fakes.takeLogLines(), (Lines{"native.desktopProxy.noBackends"})) << c.name;
    }
}

TEST(SystemProxyRequests, RequestsOvertakenBeforeTheyRunAreSkipped) {
    struct Request {
        bool enabled;
        std::string reason;
    };
    struct Case {
        std::vector<Request> requests;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {{{true, "connect"}, {false, "disconnect"}, {true, "setProxy"}},
         {"native.systemProxy.skip: connect enabled=true revision=2",
          "native.systemProxy.skip: disconnect enabled=false revision=3",
          "native.systemProxy.applied: setProxy enabled=true revision=4"}},
        {{{false, "setProxy"}, {true, "setProxy"}},
         {"native.systemProxy.skip: setProxy enabled=false revision=2",
          "native.systemProxy.applied: setProxy enabled=true revision=3"}},
    };
    for (const auto& c : cases) {
        SystemProxyFakes fakes(PlatformKind::Darwin);
        fakes.installTool("networksetup",
                          answer("-listallnetworkservices", "Wi-Fi\n") + fakes.blockOn("-setwebproxy"));
        SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log);
        std::mutex mutex;
        std::vector<std::string> completed;
        const auto completion = [&](const std::string& reason) {
            return [&, reason] {
                std::lock_guard lock(mutex);
                completed.push_back(reason);
            };
        };

        // A first request holds the apply queue, so the others queue behind it.
        proxy.requestSystemProxy(true, "blocker", completion("blocker"));
        ASSERT_TRUE(fakes.waitUntilBlocked());
        for (const auto& request : c.requests)
            proxy.requestSystemProxy(request.enabled, request.reason, completion(request.reason));
        fakes.release();
        proxy.drain();

        Lines expected{"native.systemProxy.applied: blocker enabled=true revision=1"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(linesStartingWith(fakes.takeLogLines(), "native.systemProxy."), expected);
        std::vector<std::string> reasons{"blocker"};
        for (const auto& request : c.requests) reasons.push_back(request.reason);
        EXPECT_EQ(completed, reasons);
        // Only the blocker and the last request changed anything.
        EXPECT_EQ(countRuns(fakes.takeRuns(), {"networksetup", "-listallnetworkservices"}), 2u);
        EXPECT_TRUE(proxy.isSystemProxyDesired());
        EXPECT_EQ(proxy.systemProxyRevision(), static_cast<long>(c.requests.size() + 1));
        EXPECT_EQ(fakes.proxyEnabledSetting(), Json(true));
    }
}

TEST(SystemProxyRequests, ASettingsWriteErrorIsLoggedAndTheRequestStillApplies) {
    SystemProxyFakes fakes(PlatformKind::Darwin);
    fakes.installTool("networksetup", answer("-listallnetworkservices", "Wi-Fi\n"));
    SettingsStore unwritable(fakes.root / "missing-folder" / "lumox-local.json", fakes.root / "no-launch-agent",
                             [] { return RememberedSelection{}; });
    SystemProxy proxy(*fakes.backends.systemProxy, unwritable, fakes.log);

    proxy.requestSystemProxy(true, "setProxy");
    proxy.drain();
    const Lines lines = fakes.takeLogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().starts_with("native.proxyEnabled.save.error: ")) << lines.front();
    EXPECT_GT(lines.front().size(), std::string("native.proxyEnabled.save.error: ").size());
    EXPECT_EQ(lines.back(), "native.systemProxy.applied: setProxy enabled=true revision=1");
    EXPECT_TRUE(proxy.isSystemProxyDesired());
}

TEST(SystemProxyShutdown, ClearsOnlyWhenDesired) {
    SystemProxyFakes fakes(PlatformKind::Darwin);
    fakes.installSysproxy();
    fakes.installTool("networksetup", answer("-listallnetworkservices", "Wi-Fi\n"));
    SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log);

    EXPECT_FALSE(proxy.clearForShutdown());
    EXPECT_EQ(proxy.systemProxyRevision(), 0);
    EXPECT_TRUE(fakes.takeRuns().empty());
    EXPECT_FALSE(fileExists(fakes.settings.file()));

    proxy.loadDesiredState(true);
    EXPECT_TRUE(proxy.isSystemProxyDesired());
    EXPECT_TRUE(proxy.clearForShutdown());
    EXPECT_FALSE(proxy.isSystemProxyDesired());
    EXPECT_EQ(proxy.systemProxyRevision(), 1);
    EXPECT_EQ(fakes.proxyEnabledSetting(), Json(false));
    EXPECT_EQ(fakes.takeRuns(), (Runs{
                                    {"sysproxy", "-stop"},
                                    {"networksetup", "-listallnetworkservices"},
                                    {"networksetup", "-setwebproxystate", "Wi-Fi", "off"},
                                    {"networksetup", "-setsecurewebproxystate", "Wi-Fi", "off"},
                                    {"networksetup", "-setsocksfirewallproxystate", "Wi-Fi", "off"},
                                }));
}

TEST(SystemProxyShutdown, SkipsQueuedRequestsAndDisablesAfterTheChangeUnderWay) {
    SystemProxyFakes fakes(PlatformKind::Darwin);
    fakes.installTool("networksetup", answer("-listallnetworkservices", "Wi-Fi\n") + fakes.blockOn("-setwebproxy"));
    SystemProxy proxy(*fakes.backends.systemProxy, fakes.settings, fakes.log);

    proxy.requestSystemProxy(true, "startup.restore");
    ASSERT_TRUE(fakes.waitUntilBlocked());
    proxy.requestSystemProxy(true, "setProxy");
    bool cleared = false;
    std::thread shutdown([&] { cleared = proxy.clearForShutdown(); });
    // Released only once shutdown has made the queued request stale.
    ASSERT_TRUE(testing::eventually([&] { return proxy.systemProxyRevision() == 3; }));
    fakes.release();
    shutdown.join();
    proxy.drain();

    EXPECT_TRUE(cleared);
    EXPECT_EQ(linesStartingWith(fakes.takeLogLines(), "native.systemProxy."),
              (Lines{"native.systemProxy.applied: startup.restore enabled=true revision=1",
                     "native.systemProxy.skip: setProxy enabled=true revision=2"}));
    // The change under way ends before shutdown's own disable starts.
    EXPECT_EQ(fakes.takeRuns(), (Runs{
                                    {"networksetup", "-listallnetworkservices"},
                                    {"networksetup", "-setwebproxy", "Wi-Fi", "127.0.0.1", "33210"},
                                    {"networksetup", "-setwebproxystate", "Wi-Fi", "on"},
                                    {"networksetup", "-setsecurewebproxy", "Wi-Fi", "127.0.0.1", "33210"},
                                    {"networksetup", "-setsecurewebproxystate", "Wi-Fi", "on"},
                                    {"networksetup", "-setsocksfirewallproxy", "Wi-Fi", "127.0.0.1", "33211"},
                                    {"networksetup", "-setsocksfirewallproxystate", "Wi-Fi", "on"},
                                    {"networksetup", "-listallnetworkservices"},
                                    {"networksetup", "-setwebproxystate", "Wi-Fi", "off"},
                                    {"networksetup", "-setsecurewebproxystate", "Wi-Fi", "off"},
                                    {"networksetup", "-setsocksfirewallproxystate", "Wi-Fi", "off"},
                                }));
    EXPECT_FALSE(proxy.isSystemProxyDesired());
    EXPECT_EQ(fakes.proxyEnabledSetting(), Json(false));
}

}  // namespace
}  // namespace lumox

#include "app_core/app_folders.hpp"
#include "app_core/color_scheme.hpp"
#include "app_core/command_line.hpp"
#include "app_core/navigation_policy.hpp"
#include "app_core/oss_config_script.hpp"
#include "app_core/plan_reminder.hpp"
#include "app_core/static_assets.hpp"
#include "app_core/tray_menu_model.hpp"
#include "lumox/build_settings_for_tests.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace lumox {
namespace {

namespace fs = std::filesystem;
using lumox::testing::TempFolder;
using lumox::testing::writeText;

TEST(StaticAssetPaths, MapsRequestPathsInsideTheFrontEndFolder) {
    const struct {
        std::string path;
        std::optional<std::string> relative;
    } cases[] = {
        {"", "index.html"},
        {"/", "index.html"},
        {"/index.html", "index.html"},
        {"/assets//app.js", "assets/app.js"},
        {"/../../etc/passwd", "etc/passwd"},
        {"/a/./b", "a/./b"},
        {"/a..b/..c/", "a..b/..c"},
        {"/a%20b.txt", "a b.txt"},
        {"/%2e%2e/%2E%2E/etc/passwd", "etc/passwd"},
        {"/..%2F..%2Fetc%2Fpasswd", "etc/passwd"},
        {"/assets%2fapp.js", "assets/app.js"},
        {"//etc/passwd", "etc/passwd"},
        {"/bad%zzescape%", "bad%zzescape%"},
        {"/..", ""},
        {"/index.html%00.png", std::nullopt},
        {"/%00", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(relativeAssetPath(c.path), c.relative) << c.path;
}

TEST(StaticAssetPaths, MimeTypesByLowerCasedExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"html", "text/html"},         {"HTML", "text/html"},         {"js", "application/javascript"},
        {"JS", "application/javascript"}, {"css", "text/css"},         {"svg", "image/svg+xml"},
        {"png", "image/png"},          {"jpg", "image/jpeg"},         {"JPEG", "image/jpeg"},
        {"json", "application/json"},  {"htm", "application/octet-stream"}, {"woff2", "application/octet-stream"},
        {"ico", "application/octet-stream"}, {"", "application/octet-stream"},
    };
    for (const auto& [extension, mime] : cases) EXPECT_EQ(mimeType(extension), mime) << extension;
}

TEST(StaticAssetPaths, ResolvesFilesFallbacksAndTheProgramsOwnScript) {
    TempFolder dist;
    writeText(dist / "index.html", "<p>entry</p>");
    fs::create_directories(dist / "assets");
    fs::create_directories(dist / "sub");
    fs::create_directories(dist / "etc");
    writeText(dist / "assets" / "app.JS", "1");
    writeText(dist / "etc" / "passwd", "inside");
    writeText(dist / "lumox-oss-config.js", "from dist");
    writeText(dist / "sub" / "lumox-oss-config.js", "from sub");
    fs::create_directories(dist / "folder.d");

    using Kind = AssetAnswer::Kind;
    const struct {
        std::string path;
        Kind kind;
        fs::path file;
        std::string mime;
    } cases[] = {
        {"/", Kind::File, dist / "index.html", "text/html"},
        {"", Kind::File, dist / "index.html", "text/html"},
        {"/login", Kind::File, dist / "index.html", "text/html"},
        {"/node/list", Kind::File, dist / "index.html", "text/html"},
        {"/missing.png", Kind::File, dist / "index.html", "text/html"},
        {"/assets/app.JS", Kind::File, dist / "assets" / "app.JS", "application/javascript"},
        {"/../../etc/passwd", Kind::File, dist / "index.html", "text/html"},
        {"/../../etc/passwd.txt", Kind::File, dist / "index.html", "text/html"},
        {"/lumox-oss-config.js", Kind::OSSConfigScript, {}, "application/javascript"},
        {"/x/../lumox-oss-config.js", Kind::File, dist / "index.html", "text/html"},
        {"/sub/lumox-oss-config.js", Kind::File, dist / "sub" / "lumox-oss-config.js", "application/javascript"},
        {"/folder.d", Kind::File, dist / "folder.d", "application/octet-stream"},
        {"/%00.js", Kind::Refused, {}, ""},
    };
    for (const auto& c : cases) {
        const AssetAnswer answer = resolveAsset(dist.path(), c.path);
        EXPECT_EQ(answer.kind, c.kind) << c.path;
        EXPECT_EQ(answer.mime, c.mime) << c.path;
        if (c.kind == Kind::File) {
            EXPECT_EQ(answer.file, c.file) << c.path;
        }
    }
}

TEST(NavigationPolicy, OpensWebAndMailAddressesOutsideSubFrames) {
    const struct {
        std::string url;
        bool external;
    } schemes[] = {
        {"http://example.com", true},   {"HTTPS://example.com/a", true}, {"mailto:a@example.com", true},
        {"MailTo:a@example.com", true}, {"lumoxnative://app/", false},  {"about:blank", false},
        {"file:///etc/passwd", false},  {"javascript:alert(1)", false}, {"data:text/html,x", false},
        {"//example.com", false},       {"example.com", false},         {"", false},
        {":http", false},               {"ht tp://x", false},           {"httpx://x", false},
    };
    for (const auto& c : schemes) EXPECT_EQ(shouldOpenExternally(c.url), c.external) << c.url;

    using enum NavigationTarget;
    EXPECT_EQ(decideNavigation("https://example.com", MainFrame), NavigationDecision::OpenExternally);
    EXPECT_EQ(decideNavigation("https://example.com", NewWindow), NavigationDecision::OpenExternally);
    EXPECT_EQ(decideNavigation("mailto:a@example.com", MainFrame), NavigationDecision::OpenExternally);
    EXPECT_EQ(decideNavigation("https://example.com", SubFrame), NavigationDecision::Allow);
    EXPECT_EQ(decideNavigation("lumoxnative://app/#/login", MainFrame), NavigationDecision::Allow);
    EXPECT_EQ(decideNavigation("about:blank", NewWindow), NavigationDecision::Allow);
    EXPECT_EQ(decideNavigation("", MainFrame), NavigationDecision::Allow);
}

TEST(AppCommandLine, ParsesTheOptionalFlagsAndRefusesTheRest) {
    const auto parsed = parseAppCommandLine({"--home", "/h", "--resources", "r", "--profile", "darwin", "--tools",
                                             "/t", "--user", "bob"});
    const auto& line = std::get<AppCommandLine>(parsed);
    EXPECT_EQ(line.home, fs::path("/h"));
    EXPECT_EQ(line.resources, fs::path("r"));
    EXPECT_EQ(line.profile, "darwin");
    EXPECT_EQ(line.tools, fs::path("/t"));
    EXPECT_EQ(line.user, "bob");

    const auto empty = std::get<AppCommandLine>(parseAppCommandLine({}));
    EXPECT_FALSE(empty.home);
    EXPECT_FALSE(empty.resources);
    EXPECT_EQ(empty.profile, "linux");

    const std::vector<std::vector<std::string>> refused = {
        {"--verbose"}, {"--home"}, {"--home", ""}, {"--profile", "windows"}, {"home", "/h"}, {"--user", "a", "--x"},
    };
    for (const auto& args : refused)
        EXPECT_TRUE(std::holds_alternative<CommandLineError>(parseAppCommandLine(args))) << args.front();
}

// --help and --version print and exit 0 wherever they stand; an unknown flag
// is named. The headless host reads the same flags and needs two of them.
TEST(AppCommandLine, HelpAndVersionAnswerBeforeAnyOtherFlagIsRead) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;  // text the info starts with
    };
    const std::vector<Case> appCases = {
        {{"--help"}, "Lumox: "},
        {{"-h"}, "Lumox: "},
        {{"--home", "/h", "--help"}, "Lumox: "},
        {{"--version"}, "lumox 0."},
    };
    for (const auto& c : appCases) {
        const auto parsed = parseAppCommandLine(c.args);
        ASSERT_TRUE(std::holds_alternative<CommandLineInfo>(parsed)) << c.args.back();
        EXPECT_EQ(std::get<CommandLineInfo>(parsed).text.rfind(c.expected, 0), 0u) << std::get<CommandLineInfo>(parsed).text;
    }
    const std::string help = std::get<CommandLineInfo>(parseAppCommandLine({"--help"})).text;
    for (const char* flag : {"--home", "--resources", "--profile", "--tools", "--user", "--core", "--version"})
        EXPECT_NE(help.find(flag), std::string::npos) << flag;

    const auto headlessVersion = parseHeadlessCommandLine({"--version"});
    EXPECT_EQ(std::get<CommandLineInfo>(headlessVersion).text.rfind("lumox-headless 0.", 0), 0u);
    EXPECT_NE(std::get<CommandLineInfo>(parseHeadlessCommandLine({"--help"})).text.find("--print-page-script"),
              std::string::npos);
}

TEST(HeadlessCommandLine, ReadsTheSharedFlagsAndNeedsHomeAndResources) {
    const auto parsed = parseHeadlessCommandLine({"--home", "/h", "--resources", "/r", "--core", "/c/mihomo"});
    const auto& line = std::get<HeadlessCommandLine>(parsed);
    EXPECT_EQ(line.print, HeadlessPrint::none);
    EXPECT_EQ(line.shared.home, fs::path("/h"));
    EXPECT_EQ(line.shared.core, fs::path("/c/mihomo"));
    EXPECT_EQ(std::get<HeadlessCommandLine>(parseHeadlessCommandLine({"--print-page-script"})).print,
              HeadlessPrint::pageScript);

    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--home", "/h"}, "--home and --resources are required"},
        {{"--home", "/h", "--resources", "/r", "--verbose"}, "unknown option --verbose"},
        {{"--print-page-script", "--home", "/h"}, "unknown option --print-page-script"},
        {{"--home", "/h", "--resources", "/r", "--profile", "windows"}, "--profile must be darwin or linux"},
    };
    for (const auto& [args, problem] : refused) {
        const auto result = parseHeadlessCommandLine(args);
        ASSERT_TRUE(std::holds_alternative<CommandLineError>(result)) << problem;
        EXPECT_EQ(std::get<CommandLineError>(result).problem, problem);
    }
}

// Sets an environment variable for one scope, and puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AppFolders, ComeFromTheCommandLineTheEnvironmentAndWhereTheProgramRuns) {
    TempFolder folder;
    fs::create_directories(folder / "build/bin");
    fs::create_directories(folder / "build/resources/dist");
    fs::create_directories(folder / "installed/resources");
    fs::create_directories(folder / "home");
    const AppFolderFacts fromBuildTree{folder / "build/bin/lumox", folder / "installed/resources", folder / "home", "ann"};
    const AppFolderFacts installed{folder / "usr/bin/lumox", folder / "installed/resources", folder / "home", "ann"};
    const AppFolderFacts nowhere{folder / "usr/bin/lumox", folder / "missing", folder / "home", "ann"};

    struct Case {
        const char* what;
        AppCommandLine line;
        const AppFolderFacts* facts;
        const char* cacheHome;  // XDG_CACHE_HOME, or none
        fs::path resources;
        fs::path webCache;
    };
    AppCommandLine withHome;
    withHome.home = folder / "elsewhere";
    AppCommandLine withResources;
    withResources.resources = folder / "installed/resources";
    const std::vector<Case> cases = {
        {"--home: every folder under it, XDG ignored", withHome, &fromBuildTree, "/xdg-cache", folder / "build/resources",
         folder / "elsewhere/.cache/lumox/webkit"},
        {"the build tree's resources beside bin/", {}, &fromBuildTree, nullptr, folder / "build/resources",
         folder / "home/.cache/lumox/webkit"},
        {"installed resources; an absolute XDG_CACHE_HOME", {}, &installed, "/xdg-cache", folder / "installed/resources",
         "/xdg-cache/lumox/webkit"},
        {"a relative XDG_CACHE_HOME is ignored", {}, &installed, "relative", folder / "installed/resources",
         folder / "home/.cache/lumox/webkit"},
        {"neither: the current folder", {}, &nowhere, nullptr, fs::absolute("."), folder / "home/.cache/lumox/webkit"},
        {"--resources wins", withResources, &fromBuildTree, nullptr, folder / "installed/resources",
         folder / "home/.cache/lumox/webkit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment cache("XDG_CACHE_HOME", c.cacheHome);
        auto chosen = appFoldersFor(c.line, *c.facts);
        ASSERT_TRUE(std::holds_alternative<AppFolders>(chosen));
        const auto& folders = std::get<AppFolders>(chosen);
        EXPECT_EQ(folders.platform.resources, c.resources);
        EXPECT_EQ(folders.webCacheFolder, c.webCache);
        EXPECT_EQ(folders.webDataFolder, folders.platform.appSupport / "webkit");
        if (c.line.home) {
            EXPECT_EQ(folders.platform.appSupport.string().rfind((folder / "elsewhere").string(), 0), 0u);
        }
    }

    AppCommandLine missing;
    missing.resources = folder / "no-such-folder";
    auto refused = appFoldersFor(missing, fromBuildTree);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(refused));
    EXPECT_NE(std::get<CommandLineError>(refused).problem.find("is not a folder"), std::string::npos);
}

TEST(OSSConfigScript, CarriesTheAddressesOnlyScrambled) {
    const std::string_view script = encryptedOSSConfigScript();
    EXPECT_EQ(script.find(build_settings::for_tests::fallbackAPIBase), std::string_view::npos);
    EXPECT_EQ(script.find("oss/lumox-config.json"), std::string_view::npos);
    EXPECT_EQ(script.find('@'), std::string_view::npos) << "a build setting was left unfilled";
    EXPECT_NE(script.find("var platform = \"linux\";"), std::string_view::npos);
}

}  // namespace
}  // namespace lumox

namespace lumox {
namespace {

// The menu's labels, submenus as "label>child|child", checked radios "(•)".
std::vector<std::string> outline(const std::vector<TrayEntry>& entries) {
    std::vector<std::string> lines;
    for (const TrayEntry& entry : entries) {
        std::string line = entry.kind == TrayEntry::Kind::separator ? "---" : (entry.checked ? "(•) " : "") + entry.label;
        if (entry.kind == TrayEntry::Kind::submenu) {
            line += ">";
            for (const std::string& child : outline(entry.children)) line += child + "|";
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(TrayMenuModel, EveryTextInEachOfTheFiveLanguages) {
    struct Case {
        ShellLanguage language;
        std::vector<std::string> menu;
    };
    const std::vector<Case> cases = {
        {ShellLanguage::zh, {"已连接 · HK", "断开连接", "---", "规则模式", "(•) 全局模式", "直连模式", "节点线路>(•) HK|JP|", "---", "显示窗口", "---", "退出"}},
        {ShellLanguage::zhHant, {"已連接 · HK", "斷開連接", "---", "規則模式", "(•) 全域模式", "直連模式", "節點線路>(•) HK|JP|", "---", "顯示視窗", "---", "結束"}},
        {ShellLanguage::en, {"Connected · HK", "Disconnect", "---", "Rule Mode", "(•) Global Mode", "Direct Mode", "Node Line>(•) HK|JP|", "---", "Show Window", "---", "Quit"}},
        {ShellLanguage::ja, {"接続済み · HK", "切断", "---", "ルールモード", "(•) グローバルモード", "ダイレクトモード", "ノード回線>(•) HK|JP|", "---", "ウィンドウを表示", "---", "終了"}},
        {ShellLanguage::ko, {"연결됨 · HK", "연결 끊기", "---", "규칙 모드", "(•) 글로벌 모드", "직접 모드", "노드 라인>(•) HK|JP|", "---", "창 보기", "---", "종료"}},
    };
    for (const auto& [language, menu] : cases) {
        TrayState state{language, true, false, "global", {"HK", "JP"}, "HK"};
        EXPECT_EQ(outline(trayMenuEntries(state)), menu);
        EXPECT_EQ(trayLook(state), (TrayLook{"lumox", "LUMOX", menu[0]}));
    }
    EXPECT_EQ(shellLanguageFromCode(""), ShellLanguage::zh);
    EXPECT_EQ(shellLanguageFromCode("fr"), ShellLanguage::zh);
}

TEST(TrayMenuModel, StatesOfTheConnectionAndTheNodeList) {
    TrayState idle;
    std::vector<TrayEntry> entries = trayMenuEntries(idle);
    EXPECT_EQ(outline(entries)[0], "未连接");
    EXPECT_FALSE(entries[0].enabled);
    EXPECT_EQ(entries[1].action, TrayAction::toggleConnection);
    EXPECT_EQ(outline(entries)[6], "节点线路>暂无节点|");
    EXPECT_EQ(trayLook(idle).iconName, "lumox-off");

    TrayState connecting = idle;
    connecting.busy = true;
    EXPECT_EQ(trayMenuEntries(connecting)[1], (TrayEntry{TrayEntry::Kind::item, "正在连接…", TrayAction::none, "", false, false, {}}));

    // Past the limit the chosen node stays listed, and the window offers the rest.
    TrayState many = idle;
    for (std::size_t index = 0; index < trayNodeLimit + 50; ++index) many.nodes.push_back("N" + std::to_string(index));
    many.currentNode = "N120";
    const std::vector<TrayEntry> manyEntries = trayMenuEntries(many);
    const std::vector<TrayEntry>& nodes = manyEntries[6].children;
    ASSERT_EQ(nodes.size(), trayNodeLimit + 2);
    EXPECT_EQ(nodes[trayNodeLimit], (TrayEntry{TrayEntry::Kind::radio, "N120", TrayAction::selectNode, "N120", true, true, {}}));
    EXPECT_EQ(nodes.back().label, "更多节点…");
    EXPECT_EQ(nodes.back().action, TrayAction::showWindow);
}

TEST(PlanReminder, NoticesEachPlanEndOnceWhenItNears) {
    constexpr long long day = 86400;
    const long long now = 1'700'000'000;
    struct Case {
        bool hasPlan;
        std::optional<long long> end;
        PlanNotice notice;
        std::optional<long long> changesIn;
    };
    const std::vector<Case> cases = {
        {true, std::nullopt, PlanNotice::none, std::nullopt},
        {false, now - day, PlanNotice::none, std::nullopt},
        {true, now + 10 * day, PlanNotice::none, 7 * day},
        {true, now + 3 * day, PlanNotice::expiring, 3 * day},
        {true, now + 1, PlanNotice::expiring, 1},
        {true, now, PlanNotice::expired, std::nullopt},
        {true, 0, PlanNotice::expired, std::nullopt},
    };
    for (const auto& [hasPlan, end, notice, changesIn] : cases) {
        EXPECT_EQ(planNoticeAt(hasPlan, end, now), notice) << end.value_or(-1);
        EXPECT_EQ(secondsUntilPlanNoticeChanges(hasPlan, end, now), changesIn) << end.value_or(-1);
    }
    EXPECT_EQ(planDaysLeft(now + 2 * day - 60, now), 2);
    EXPECT_EQ(planDaysLeft(now + 1, now), 1);
    EXPECT_EQ(planExpiringBody(ShellLanguage::en, 1), "Your plan expires in 1 day. Renew it to stay connected.");

    PlanReminder reminder;
    EXPECT_EQ(reminder.noticeToShow(true, now + day, now), PlanNotice::expiring);
    EXPECT_EQ(reminder.noticeToShow(true, now + day, now + 60), PlanNotice::none);
    EXPECT_EQ(reminder.noticeToShow(true, now + day, now + day), PlanNotice::expired);
    // Renewed, then nearing its new end.
    EXPECT_EQ(reminder.noticeToShow(true, now + 32 * day, now + day), PlanNotice::none);
    EXPECT_EQ(reminder.noticeToShow(true, now + 32 * day, now + 30 * day), PlanNotice::expiring);
}

TEST(ColorScheme, ThePortalDecidesWhenItNamesAPreferenceElseGtksHints) {
    const GtkDarkHints plain{false, "Adwaita", ""};
    const GtkDarkHints preferDark{true, "Adwaita", ""};
    const GtkDarkHints darkTheme{false, "Breeze-Dark", ""};
    const GtkDarkHints darkVariable{false, "Adwaita", "Adwaita:dark"};
    const GtkDarkHints darkInside{false, "Darkness", "Adwaita:darker"};
    struct Case {
        std::optional<std::uint32_t> portal;
        GtkDarkHints hints;
        bool dark;
    };
    const std::vector<Case> cases = {
        {1, plain, true},           {2, preferDark, false},       {2, darkVariable, false},
        {0, plain, false},          {0, preferDark, true},        {std::nullopt, darkTheme, true},
        {std::nullopt, darkVariable, true}, {std::nullopt, darkInside, false}, {7, preferDark, true},
        {7, plain, false},
    };
    for (const auto& [portal, hints, dark] : cases) {
        EXPECT_EQ(desktopPrefersDark(portal, hints), dark)
            << portal.value_or(99) << " " << hints.preferDarkTheme << " " << hints.themeName << " " << hints.themeVariable;
    }
}

}  // namespace
}  // namespace lumox

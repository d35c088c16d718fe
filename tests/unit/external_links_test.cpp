/*
 * Checks how addresses meant for the desktop are built and handed over. The first tests call
 * externalAddress and folderAddress directly, with tables of accepted, completed and refused
 * texts. The fixture then sends the same kind of text as the page would, through a command table
 * to ExternalLinks and on to a fake opener script in the harness's tools folder. What the script
 * records and what the diagnostic log holds show whether the opener ran and with which argument. A
 * test must call addOpener before it opens an address, unless it wants the opener to be missing.
 */
#include "web/external_links.hpp"

#include "bridge/commands/system_commands.hpp"
#include "os/os_backends.hpp"
#include "support/bridge_harness.hpp"
#include "support/command_call.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumox {
namespace {

namespace fs = std::filesystem;
using lumox::testing::BridgeHarness;

TEST(ExternalAddress, AcceptsWebAndMailAddressesTrimmedAndCompleted) {
    const struct {
        std::string text;
        std::string address;
    } cases[] = {
        {"https://panel.example.com/#/order?plan=1", "https://panel.example.com/#/order?plan=1"},
        {"http://example.com", "http://example.com"},
        {"HTTPS://Example.com/Help", "HTTPS://Example.com/Help"},
        {"mailto:support@example.com?subject=Help%20me", "mailto:support@example.com?subject=Help%20me"},
        {"MailTo:support@example.com", "MailTo:support@example.com"},
        {"//example.com/help", "https://example.com/help"},
        {" \t https://example.com/a \r\n", "https://example.com/a"},
        {"\u3000//example.com\u2028", "https://example.com"},
        {"https://user:pw@example.com:8443/p;x=1?q=a/b?c#f/g?h", "https://user:pw@example.com:8443/p;x=1?q=a/b?c#f/g?h"},
        {"https://[2001:db8::1]:8080/", "https://[2001:db8::1]:8080/"},
        {"https://[::ffff:192.0.2.1]", "https://[::ffff:192.0.2.1]"},
        {"https://example.com/?a=1&b=$(id)'x'", "https://example.com/?a=1&b=$(id)'x'"},
    };
    for (const auto& c : cases) EXPECT_EQ(externalAddress(c.text), c.address) << c.text;
}

// The path is normalised as text before it is encoded: "ann/.." disappears, doubled slashes and
// "." collapse, and the result ends in one slash whether or not the input had it. Encoding works
// on UTF-8 bytes, so 数 becomes %E6%95%B0, while the slashes between the parts stay. "#", "?" and
// "%" must be encoded, or a reader of the address would take them for a fragment, a query or an
// escape.
TEST(FolderAddress, IsTheNormalisedAbsolutePathWithEachPartPercentEncoded) {
    EXPECT_EQ(folderAddress("/home/ann/.local/share/lumox"), "file:///home/ann/.local/share/lumox/");
    EXPECT_EQ(folderAddress("/home/ann/../bob//data/./lumox/"), "file:///home/bob/data/lumox/");
    EXPECT_EQ(folderAddress("/home/an n/数据/#?%"), "file:///home/an%20n/%E6%95%B0%E6%8D%AE/%23%3F%25/");
}

// Refusal is an empty optional, not an exception. An address without a scheme is not completed
// unless it starts with two slashes, so "example.com/help" fails although "//example.com/help"
// passes. The last text is built with its length, 22, because it holds a NUL: 20 characters of
// address, the NUL and an "x". Without the length the string would end at the NUL and be a valid
// address.
TEST(ExternalAddress, RefusesOtherSchemesRelativeAddressesAndBadSyntax) {
    for (const std::string& text : std::vector<std::string>{
             "", " \n ", "example.com/help", "/help", "?q=1", "#/order", "1http://example.com",
             "file:///etc/passwd", "javascript:alert(1)", "lumoxnative://app/", "ftp://example.com", "data:text/html,x",
             "https://exa mple.com", "https://example.com/a b", "https://example.com/\"q\"", "https://example.com/<x>",
             "https://example.com/%zz", "https://example.com/%4", "https://example.com/a\\b", "https://例子.com/",
             "https://[not:an:address]/", "https://[2001:db8::1", "https://example.com:80a/", "https://a@b@example.com/",
             "https://example.com/#a#b", std::string("https://example.com/\0x", 22),
         }) {
        EXPECT_EQ(externalAddress(text), std::nullopt) << text;
    }
}

// openExternal through one profile, with the opener a fake program in the
// tools folder that records its arguments and their count.
class OpenExternalTest : public ::testing::TestWithParam<PlatformKind> {
protected:
    // The body runs after the member initialisers, so the log, the settings store and the backends
    // are constructed before their folder exists. The folder has to be there by the time a test
    // makes them write.
    OpenExternalTest() { fs::create_directories(harness.platform.appSupport); }

    // Has to match the program name the platform's backend starts, since the fake is found by that
    // name in the tools folder.
    std::string opener() const { return GetParam() == PlatformKind::Darwin ? "open" : "xdg-open"; }
    // Each run appends its argument count to "argc", one line per run, and then ends with the
    // given shell line. An exit other than 0 therefore still leaves a record that the opener was
    // started.
    void addOpener(const std::string& exit = "exit 0") const {
        harness.addFakeTool(opener(), "printf '%s\\n' \"$#\" >> '" + (harness.toolsFolder() / "argc").string() + "'\n" + exit);
    }

    using Answer = lumox::testing::CommandAnswer;
    // One "openExternal" call, through the command that parses its arguments.
    Answer open(const Json& args) { return lumox::testing::callCommand(commands, "openExternal", args); }

    // The order of the members matters, as C++ initialises them in this order and destroys them in
    // reverse. The harness supplies the paths for all that follows, links needs backends and log,
    // and launchAtLogin needs backends, settings and log.
    BridgeHarness harness{GetParam()};
    DiagnosticLog log{harness.platform.appSupport / "native-webview.log"};
    OsBackends backends = makeOsBackends(harness.platform, "/opt/lumox/lumox");
    ExternalLinks links{backends.opener, log};
    SettingsStore settings{harness.platform.appSupport / "lumox-local.json", harness.platform.launchAgent,
                           [] { return RememberedSelection{"SELECT", ""}; }};
    LaunchAtLogin launchAtLogin{*backends.loginItem, settings, log};
    // The table logs each call; its lines go apart from the opener's.
    DiagnosticLog callLog{harness.platform.appSupport / "calls.log"};
    // The lambda runs at once, during construction, and reads callLog, launchAtLogin, links and
    // settings through this. The table must stay declared below them, or it would be registered
    // with members that do not exist yet.
    CommandTable commands = [this] {
        CommandTable table{callLog};
        registerSystemCommands(table, {launchAtLogin, links, settings});
        return table;
    }();
};

// The address contains "&", "$(id)" and ";", which a shell would act on. The opener must receive
// them unchanged in one argument, which shows that no shell reads the address on the way.
TEST_P(OpenExternalTest, HandsTheCompletedAddressToTheOpenerAsItsOnlyArgument) {
    addOpener();
    const Answer web = open(Json::array({"  //example.com/help?a=1&b=$(id);c\n"}));
    ASSERT_TRUE(web.resolved);
    EXPECT_EQ(*web.resolved, true);
    // Arguments after the first are ignored: "ignored" must not reach the opener, which the counts
    // below confirm.
    const Answer mail = open(Json::array({"MAILTO:support@example.com", "ignored"}));
    ASSERT_TRUE(mail.resolved);
    EXPECT_EQ(*mail.resolved, true);

    EXPECT_EQ(harness.toolCalls(opener()),
              (std::vector<std::string>{"https://example.com/help?a=1&b=$(id);c", "MAILTO:support@example.com"}));
    // Two runs with one argument each. A count of 2 would mean that an address was split or that
    // the second element of the call was passed on.
    EXPECT_EQ(lumox::testing::readText(harness.toolsFolder() / "argc"), "1\n1\n");
    // The log shows the completed address, not the text the page sent, so the leading spaces and
    // the newline are gone and "https:" is present.
    EXPECT_EQ(harness.logLines(), (std::vector<std::string>{"native.openExternal: https://example.com/help?a=1&b=$(id);c",
                                                            "native.openExternal: MAILTO:support@example.com"}));
}

// A valid address that cannot be opened is an answer, not an error: the call resolves with false.
// Rejection is kept for addresses that are missing or invalid.
TEST_P(OpenExternalTest, AFailingOrMissingOpenerResolvesFalse) {
    // No fake opener has been added yet, so this call finds no program to start.
    const Answer missing = open(Json::array({"https://example.com"}));
    ASSERT_TRUE(missing.resolved);
    EXPECT_EQ(*missing.resolved, false);

    addOpener("exit 4");
    const Answer failing = open(Json::array({"https://example.com"}));
    ASSERT_TRUE(failing.resolved);
    EXPECT_EQ(*failing.resolved, false);
    // One record, from the failing opener: the earlier call left none, and a failure is not tried
    // again.
    EXPECT_EQ(harness.toolCalls(opener()), std::vector<std::string>{"https://example.com"});
}

// Two codes separate the causes. Code 20 means that the first argument is absent or is not a
// string; code 21 means that it is a string which externalAddress refuses. An empty string
// therefore gives 21, not 20. The opener is installed although it must not run, so that the
// missing record proves the refusal.
TEST_P(OpenExternalTest, RejectsMissingAndInvalidAddressesWithoutRunningTheOpener) {
    addOpener();
    const struct {
        Json args;
        int code;
        std::string description;
    } cases[] = {
        {Json::array(), 20, "missing external URL"},
        {Json::array({nullptr}), 20, "missing external URL"},
        {Json::array({42}), 20, "missing external URL"},
        {Json::array({Json{{"url", "https://example.com"}}}), 20, "missing external URL"},
        {Json::array({""}), 21, "invalid external URL"},
        {Json::array({"file:///etc/passwd"}), 21, "invalid external URL"},
        {Json::array({"lumoxnative://app/"}), 21, "invalid external URL"},
        {Json::array({"example.com"}), 21, "invalid external URL"},
    };
    for (const auto& c : cases) {
        const Answer answer = open(c.args);
        ASSERT_TRUE(answer.rejected) << c.args.dump();
        EXPECT_EQ(answer.rejected->domain, "NativeBridge");
        EXPECT_EQ(answer.rejected->code, c.code) << c.args.dump();
        EXPECT_EQ(answer.rejected->description, c.description) << c.args.dump();
    }
    EXPECT_FALSE(fs::exists(harness.toolsFolder() / (opener() + ".calls")));
    // A refused address is not logged either: the log file is not even created. This can be
    // checked because the command table writes its own lines to callLog.
    EXPECT_FALSE(fs::exists(log.file()));
}

// Googletest accepts letters, digits and underscores in these names. Without this function the
// profiles would appear as 0 and 1 in the test list.
std::string profileName(const ::testing::TestParamInfo<PlatformKind>& profile) {
    return profile.param == PlatformKind::Darwin ? "darwin" : "linux";
}

INSTANTIATE_TEST_SUITE_P(Profiles, OpenExternalTest, ::testing::Values(PlatformKind::Darwin, PlatformKind::Linux),
                         profileName);

}  // namespace
}  // namespace lumox

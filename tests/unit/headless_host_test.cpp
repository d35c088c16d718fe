/*
 * Runs the real lumox-headless program and judges it by its exit status, its output lines, its
 * error text and the files it leaves. Most tests go through runHost, which feeds a prepared input
 * file and collects the results after the host has ended. The signal test needs a host that is
 * still running, so it uses HeadlessProcess and talks to it while it lives. Each line of input is
 * a page message or an op, and each line of output is a JSON object, with a shutdown object as the
 * last.
 */
#include "support/headless_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace lumox {
namespace {

using lumox::testing::readText;
using lumox::testing::TempFolder;
using lumox::testing::writeText;

// Everything a finished host left behind, read after it ended.
struct HostRun {
    // The raw value of std::system, not the exit code. The tests compare it with 0, which means a
    // normal exit with code 0.
    int status;
    std::vector<nlohmann::json> output;
    std::string errors;
    std::string log;
};

// The host runs with an empty tools folder: its shutdown kills stale cores,
// and the system's pkill with the product's patterns would also kill the
// cores of end-to-end tests running beside it.
HostRun runHost(const TempFolder& folder, const std::string& input, const std::string& extraArgs = "") {
    // Input comes from a file, so the host reaches the end of its input and shuts down by itself.
    // That is why std::system below returns even when the input has no shutdown op.
    writeText(folder / "input.txt", input);
    std::filesystem::create_directories(folder / "tools");
    // The paths are in single quotes for the shell, but extraArgs is not, so that one string can
    // hold several options.
    const std::string command = std::string(LUMOX_BIN_DIR) + "/lumox-headless --home '" + (folder / "home").string() +
                                "' --resources '" + (folder / "resources").string() + "' --tools '" +
                                (folder / "tools").string() + "' " + extraArgs + " < '" +
                                (folder / "input.txt").string() + "' > '" + (folder / "out.txt").string() + "' 2> '" +
                                (folder / "err.txt").string() + "'";
    HostRun run;
    run.status = std::system(command.c_str());
    std::istringstream lines(readText(folder / "out.txt"));
    // Each output line must be JSON: parse throws on anything else, which fails the test that
    // called runHost.
    std::string line;
    while (std::getline(lines, line)) run.output.push_back(nlohmann::json::parse(line));
    run.errors = readText(folder / "err.txt");
    // This is the log's place in the Linux profile. A run with the darwin profile keeps its files
    // elsewhere.
    run.log = readText(folder / "home" / ".local" / "share" / "lumox" / "native-webview.log");
    return run;
}

// The input has one call and no shutdown op, so the second output line comes from the end of the
// input alone.
TEST(HeadlessHost, AnswersACallThenShutsDownAtEndOfInput) {
    TempFolder folder;
    const auto run = runHost(folder, R"({"message":"nativeBridge","body":{"id":"1","name":"getSettings","args":[]}})"
                                     "\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.output.size(), 2u);
    // The answer is a script for the page, with the call's id as the first argument. Just its
    // beginning is compared, as the settings that follow are not the subject here.
    const std::string script = run.output[0]["evaluate"];
    EXPECT_TRUE(script.starts_with(R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("1", {"apiBase":"")"))
        << script;
    EXPECT_EQ(run.output[1], nlohmann::json::parse(R"({"shutdown":true})"));
    std::istringstream log(run.log);
    std::string line;
    // Each log line is cut after its first "] ", which drops the prefix and leaves text that can
    // be compared exactly.
    std::vector<std::string> lines;
    while (std::getline(log, line)) lines.push_back(line.substr(line.find("] ") + 2));
    EXPECT_EQ(lines, (std::vector<std::string>{"native.bridge.call: getSettings ", "native.shutdown.complete"}));
}

// Of the nine lines, one gets an answer. The first two are not JSON objects, the call with id 2
// has a number where a string is needed, and the next body is not an object. The log message and
// the wait produce no output. The call with id "10" comes after the shutdown op and is no longer
// read as a call.
TEST(HeadlessHost, SurvivesBadInputAndAnswersOnlyWellFormedCalls) {
    TempFolder folder;
    const auto run = runHost(folder,
                             "not json\n"
                             "[1,2]\n"
                             R"({"message":"nativeBridge","body":{"id":2,"name":"getSettings"}})" "\n"
                             R"({"message":"nativeBridge","body":"nothing"})" "\n"
                             R"({"message":"nativeLog","body":{"message":"from the page"}})" "\n"
                             R"({"op":"wait","ms":30})" "\n"
                             R"({"message":"nativeBridge","body":{"id":"9","name":"noSuchCommand"}})" "\n"
                             R"({"op":"shutdown"})" "\n"
                             R"({"message":"nativeBridge","body":{"id":"10","name":"getSettings"}})" "\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.output.size(), 2u);
    // An unknown command is still a well-formed call, so the page gets false and is not left
    // waiting.
    EXPECT_EQ(run.output[0]["evaluate"], R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("9", false);)");
    EXPECT_EQ(run.output[1], nlohmann::json::parse(R"({"shutdown":true})"));
    EXPECT_NE(run.errors.find("not a JSON object"), std::string::npos);
    EXPECT_NE(run.log.find("] from the page\n"), std::string::npos);
}

// A bad line must cost no more than itself: the last line of the input is a normal call and has to
// be answered. The values of op are shown as JSON in the error text, and an object with neither op
// nor message is reported with nothing after "unknown op ".
TEST(HeadlessHost, OpsThatAreNotTextAndDeepLinesAreBadLinesLikeOthers) {
    TempFolder folder;
    // Apart from its 40000 nested arrays this is a proper getSettings call. If the host accepted
    // it, an answer for id "2" would be a third output line.
    const std::string deep = R"({"message":"nativeBridge","body":{"id":"2","name":"getSettings","args":[)" +
                             std::string(40000, '[') + std::string(40000, ']') + "]}}";
    const auto run = runHost(folder, R"({"op":5})" "\n" R"({"op":null})" "\n" R"({"op":{"x":[1]}})" "\n" R"({"noop":1})" "\n" +
                                         deep + "\n" R"({"message":"nativeBridge","body":{"id":"1","name":"nope"}})" "\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* shown : {"unknown op 5\n", "unknown op null\n", "unknown op {\"x\":[1]}\n", "unknown op \n",
                              "skipped a line that is not a JSON object\n"})
        EXPECT_NE(run.errors.find(shown), std::string::npos) << shown << run.errors;
    ASSERT_EQ(run.output.size(), 2u);
    EXPECT_EQ(run.output[0]["evaluate"], R"(window.__nativeBridgeResolve && window.__nativeBridgeResolve("1", false);)");
}

// Starts with proxyEnabled set to true on disk, so that the change to false can come from nothing
// but the shutdown. The log line shows that the shutdown ran to its end.
TEST(HeadlessHost, TerminationSignalsRunTheOrderlyShutdown) {
    for (const int signal : {SIGTERM, SIGINT}) {
        TempFolder folder;
        std::filesystem::create_directories(folder / "tools");
        const auto appSupport = folder / "home" / ".local" / "share" / "lumox";
        std::filesystem::create_directories(appSupport);
        writeText(appSupport / "lumox-local.json", R"({"proxyEnabled": true})");
        lumox::testing::HeadlessProcess host({"--home", (folder / "home").string(), "--resources",
                                              (folder / "resources").string(), "--tools", (folder / "tools").string()});
        // Waiting for an answer makes sure that the host is up before the signal is sent. A signal
        // that arrived before its handler was installed would kill the process by the default
        // action.
        ASSERT_FALSE(host.call("1", "getSettings").empty());
        // Exit code 0 means that the host handled the signal and ended by itself; a process killed
        // by the signal has no exit code 0.
        EXPECT_EQ(host.signalAndWait(signal), 0) << signal;
        EXPECT_EQ(nlohmann::json::parse(readText(appSupport / "lumox-local.json"))["proxyEnabled"], false) << signal;
        EXPECT_NE(readText(appSupport / "native-webview.log").find("native.shutdown.complete"), std::string::npos) << signal;
    }
}

// The input is empty, so the host starts and shuts down without a call. Even then it writes its
// settings file, and the place of that file shows which profile was used.
TEST(HeadlessHost, DarwinProfileUsesTheLibraryFolders) {
    TempFolder folder;
    const auto run = runHost(folder, "", "--profile darwin --user someone");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(folder / "home" / "Library" / "Application Support" / "lumox" / "lumox-local.json"));
}

TEST(HeadlessHost, PrintsHelpAndVersionAndExitsZero) {
    TempFolder folder;
    for (const char* flag : {"--help", "--version"}) {
        const std::string out = (folder / "out.txt").string();
        const std::string command = std::string(LUMOX_BIN_DIR) + "/lumox-headless " + flag + " > '" + out + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << flag;
        // rfind with position 0 tests for a prefix: it returns 0 when the text begins with the
        // program's name and does not search further on.
        EXPECT_EQ(readText(folder / "out.txt").rfind("lumox-headless", 0), 0u) << readText(folder / "out.txt");
    }
}

// The message has to go to the error stream. On standard output it would make runHost throw, since
// every line there is parsed as JSON.
TEST(HeadlessHost, RejectsBadOptions) {
    TempFolder folder;
    const auto run = runHost(folder, "", "--profile windows");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.errors.find("--profile must be darwin or linux"), std::string::npos);
}

}  // namespace
}  // namespace lumox

/*
 * Checks a log that stamps each entry in UTC, masks secrets and writes it to a file. Most tests
 * pass a fixed clock so that whole files can be compared exactly; the threaded one uses the
 * default clock and cuts the stamps off. The later tests delete, move or withhold the file's place
 * between appends.
 */
#include "platform/vocabulary/diagnostic_log.hpp"

#include "platform/system/files.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

namespace lumox {
namespace {

using lumox::testing::readText;
using lumox::testing::TempFolder;

// tm_year counts from 1900 and tm_mon from 0, so 2 means March. timegm reads the fields as UTC,
// which keeps the expected 08:15:30Z the same in any time zone.
std::chrono::system_clock::time_point march1st() {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 1;
    time.tm_hour = 8;
    time.tm_min = 15;
    time.tm_sec = 30;
    return std::chrono::system_clock::from_time_t(timegm(&time));
}

TEST(DiagnosticLog, WritesStampedRedactedLinesForEachKindOfEntry) {
    TempFolder folder;
    DiagnosticLog log(folder / "native-webview.log", march1st);
    log.appendWebLog(Json{{"message", "hi"}});
    log.appendWebLog(Json{{"other", 1}});
    log.appendWebLog("plain text token=abc");
    log.appendWebLog(Json::array({1, 2}));
    log.appendWebLog(Json{{"message", "trace\n  at f"}});
    // The byte 0xff never occurs in valid UTF-8, so it must come out as U+FFFD instead of making
    // the append fail.
    log.appendWebLog(Json{{"message", std::string("bad \xff byte")}});
    EXPECT_EQ(readText(folder / "native-webview.log"),
              "[2026-03-01T08:15:30Z] hi\n"
              "[2026-03-01T08:15:30Z] {\"other\":1}\n"
              "[2026-03-01T08:15:30Z] plain text token=***\n"
              "[2026-03-01T08:15:30Z] [1,2]\n"
              "[2026-03-01T08:15:30Z] trace\n  at f\n"
              "[2026-03-01T08:15:30Z] bad \uFFFD byte\n");
    EXPECT_EQ(permissionsOf(folder / "native-webview.log"), 0600u);
}

TEST(DiagnosticLog, ConcurrentWritersLoseAndInterleaveNothing) {
    TempFolder folder;
    DiagnosticLog log(folder / "native-webview.log");
    constexpr int threads = 8;
    constexpr int linesEach = 10000;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&log, t] {
            // The pair of writer and line number makes each text unique, so the set below can
            // reveal a repeated or mixed line.
            for (int i = 0; i < linesEach; ++i) log.append("writer " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (auto& writer : writers) writer.join();

    std::istringstream lines(readText(folder / "native-webview.log"));
    std::string line;
    std::set<std::string> seen;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        const auto text = line.find("] ");
        ASSERT_EQ(line.front(), '[') << line;
        // Must stop here on npos: npos + 2 wraps round to 1, and substr would quietly return the
        // wrong text.
        ASSERT_NE(text, std::string::npos) << line;
        seen.insert(line.substr(text + 2));
    }
    // 8 * 10000 = 80000 lines. The count shows lost or split lines, the set's size repeated ones.
    EXPECT_EQ(count, threads * linesEach);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * linesEach));
}

TEST(DiagnosticLog, RecreatesTheFileWhenItIsDeleted) {
    TempFolder folder;
    DiagnosticLog log(folder / "native-webview.log", march1st);
    log.append("first");
    // The log object lives on here. A descriptor kept open would go on writing to the unlinked
    // file, and "second" would be lost.
    std::filesystem::remove(folder / "native-webview.log");
    log.append("second");
    EXPECT_EQ(readText(folder / "native-webview.log"), "[2026-03-01T08:15:30Z] second\n");
}

TEST(DiagnosticLog, ALogMovedAsideIsLetGo) {
    TempFolder folder;
    DiagnosticLog log(folder / "native-webview.log", march1st);
    log.append("first");
    // A rename does not disturb an open descriptor, so a log that held on to one would add
    // "second" to old.log.
    std::filesystem::rename(folder / "native-webview.log", folder / "old.log");
    log.append("second");
    EXPECT_EQ(readText(folder / "old.log"), "[2026-03-01T08:15:30Z] first\n");
    EXPECT_EQ(readText(folder / "native-webview.log"), "[2026-03-01T08:15:30Z] second\n");
}

TEST(DiagnosticLog, MissingFolderIsNotAnError) {
    TempFolder folder;
    DiagnosticLog log(folder / "absent" / "native-webview.log");
    log.append("nowhere to go");
    EXPECT_FALSE(std::filesystem::exists(folder / "absent"));
}

}  // namespace
}  // namespace lumox

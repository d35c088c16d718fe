// What is kept of a core's output, and what is read from it as the reason
// it ended.
#include "platform/system/output_tail.hpp"
#include "runtime/core_exit_reason.hpp"

#include <gtest/gtest.h>

namespace lumox {
namespace {

using Lines = std::vector<std::string>;

// The tail here holds at most 3 lines and 20 bytes. Lines of 10, 10 and 2 bytes make 22, so the
// oldest goes and 12 bytes stay. A single line of 22 bytes loses its first 2 instead, because the
// end of the output matters most.
TEST(OutputTail, KeepsTheLastLinesWithinItsBounds) {
    const struct {
        const char* label;
        // Output arrives in pieces that need not end at a line's end: "fir" and "st\r\n" must give
        // "first", without the carriage return.
        std::vector<std::string> chunks;
        Lines expected;
    } cases[] = {
        {"lines split across chunks", {"fir", "st\r\nsec", "ond\nthi"}, {"first", "second", "thi"}},
        {"more lines than kept", {"1\n2\n3\n4\n5\n"}, {"3", "4", "5"}},
        {"an unfinished line counts", {"1\n2\n3\n4"}, {"2", "3", "4"}},
        {"more bytes than kept", {"aaaaaaaaaa\nbbbbbbbbbb\ncc\n"}, {"bbbbbbbbbb", "cc"}},
        {"a line longer than the bound keeps its end", {"0123456789", "abcdefghijXY"}, {"23456789abcdefghijXY"}},
        {"a long line pushes out the earlier ones", {"x\n", "0123456789abcdefghijKLMN\n"}, {"456789abcdefghijKLMN"}},
    };
    for (const auto& test : cases) {
        OutputTail tail(3, 20);
        for (const auto& chunk : test.chunks) tail.append(chunk);
        EXPECT_EQ(tail.lines(), test.expected) << test.label;
    }
}

TEST(CoreExitReason, ReadsTheCoresOwnWordsFirst) {
    // In this raw string \n and \" are two characters each, as the core writes them. The expected
    // reason holds a real line break and plain quotes, so the message has to be unescaped.
    const std::string fatal =
        R"(time="2025-02-21T13:06:54.123456789+08:00" level=fatal msg="Parse config error: yaml: unmarshal errors:\n  line 3: mapping key \"rules\" already defined at line 1")";
    const struct {
        const char* label;
        LaunchedOutput output;
        std::string expected;
    } cases[] = {
        {"the fatal line, before later noise",
         {"", {R"(time="t" level=info msg="Start initial configuration in progress")", fatal, ""}, {"exit status 1"}},
         "Parse config error: yaml: unmarshal errors:\n  line 3: mapping key \"rules\" already defined at line 1"},
        {"no fatal line: standard error's last words", {"", {"time=\"t\" level=info msg=ready"}, {"cannot start core: No such file", "  "}},
         "cannot start core: No such file"},
        {"nothing on standard error: the last output line", {"", {R"(time="t" level=error msg="Start TUN listening error")"}, {}},
         "Start TUN listening error"},
        {"a bare message", {"", {"time=\"t\" level=fatal msg=stopped"}, {}}, "stopped"},
        {"silence", {"", {}, {}}, ""},
    };
    // The order of choice is the fatal line on standard output, then the last standard error line
    // that is not blank, then the last line of standard output. From a core's log line just the
    // msg text is taken, with or without quotes.
    for (const auto& test : cases) EXPECT_EQ(coreExitReason(test.output), test.expected) << test.label;
}

}  // namespace
}  // namespace lumox

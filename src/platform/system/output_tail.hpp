#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace lumox {

// The end of what a program wrote on one stream: its last lines, at most
// `maxLines` of them and `maxBytes` in all, so that a chatty program costs
// a bounded amount of memory however long it runs. A line longer than
// `maxBytes` keeps its end.
class OutputTail {
public:
    OutputTail(std::size_t maxLines, std::size_t maxBytes) : maxLines_(maxLines), maxBytes_(maxBytes) {}

    void append(std::string_view bytes);
    // The kept lines in order, without their line ends; a last line that
    // has no line end yet is included.
    std::vector<std::string> lines() const;

private:
    void trim();

    std::size_t maxLines_;
    std::size_t maxBytes_;
    std::deque<std::string> lines_;  // complete lines
    std::string partial_;            // the line being written
    std::size_t bytes_ = 0;          // of lines_
};

}  // namespace lumox

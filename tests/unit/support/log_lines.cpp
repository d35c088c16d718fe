#include "support/log_lines.hpp"

namespace lumox::testing {

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> matching;
    for (const auto& line : lines)
        if (line.starts_with(prefix)) matching.push_back(line);
    return matching;
}

}  // namespace lumox::testing

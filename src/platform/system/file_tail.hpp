#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumox {

// The last `maxLines` lines of a text file, without their line ends, read
// from at most its last `maxBytes`; none when it cannot be read.
std::vector<std::string> lastLinesOfFile(const std::filesystem::path& file, std::size_t maxLines,
                                         std::size_t maxBytes = 512 * 1024);

}  // namespace lumox

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumox {

// The bytes some files hold at one moment, to put back when a change made
// after it has to be undone: each file is written back as it was, or
// removed when it did not exist.
class StoredFilesSnapshot {
public:
    explicit StoredFilesSnapshot(const std::vector<std::filesystem::path>& files);

    // Throws std::filesystem::filesystem_error when a file cannot be put back
    // (the others are put back still).
    void restore() const;

private:
    std::vector<std::pair<std::filesystem::path, std::optional<std::string>>> files_;
};

}  // namespace lumox

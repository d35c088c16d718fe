#pragma once

#include "web/login_item_entry.hpp"

#include <filesystem>
#include <string>

namespace lumox {

// darwin: a LaunchAgent property list that opens the application bundle.
class LaunchAgentEntry final : public LoginItemEntry {
public:
    LaunchAgentEntry(std::filesystem::path file, std::filesystem::path bundle);

    const std::filesystem::path& file() const override { return file_; }
    std::string text() const override;

private:
    std::filesystem::path file_;
    std::filesystem::path bundle_;
};

}  // namespace lumox

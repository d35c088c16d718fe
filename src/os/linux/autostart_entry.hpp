#pragma once

#include "web/login_item_entry.hpp"

#include <filesystem>
#include <string>

namespace lumox {

// linux: an XDG autostart desktop entry that runs the program (an absolute
// path, no arguments).
class AutostartEntry final : public LoginItemEntry {
public:
    AutostartEntry(std::filesystem::path file, std::filesystem::path program);

    const std::filesystem::path& file() const override { return file_; }
    std::string text() const override;

private:
    std::filesystem::path file_;
    std::filesystem::path program_;
};

}  // namespace lumox

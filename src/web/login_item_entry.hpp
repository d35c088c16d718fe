#pragma once

#include <filesystem>
#include <string>

namespace lumox {

// The per-user file that makes the OS start the application at login, one
// format per OS. Its presence is the launch-at-login state.
class LoginItemEntry {
public:
    virtual ~LoginItemEntry() = default;

    // Where the entry lives.
    virtual const std::filesystem::path& file() const = 0;
    // The file's whole text. May throw std::invalid_argument when what it
    // starts cannot be written in the format.
    virtual std::string text() const = 0;
};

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

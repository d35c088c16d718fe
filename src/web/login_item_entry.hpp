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

}  // namespace lumox

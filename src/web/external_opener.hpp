#pragma once

#include <filesystem>
#include <string>

namespace lumox {

// The OS program that opens an address in the user's default browser or mail
// program (darwin `open`, linux `xdg-open`). The OSes differ only in which
// program that is, so one class holds it.
class ExternalOpener {
public:
    explicit ExternalOpener(std::filesystem::path program);

    // Runs the program with `address` as its only argument, no shell, and
    // waits for it. True when it exited with status 0.
    bool open(const std::string& address) const;

private:
    std::filesystem::path program_;
};

}  // namespace lumox

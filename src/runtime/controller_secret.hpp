#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace lumox {

// The per-installation secret of the core's controller: 128 random bits as
// hex text, created once in the data folder (owner-only) and read afterwards.
// Without it any local program or web page could drive the core. Loaded on
// first use, after start-up has laid out (and migrated) the data folder.
class ControllerSecret {
public:
    explicit ControllerSecret(std::filesystem::path file) : file_(std::move(file)) {}

    const std::string& value() const;
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    mutable std::once_flag loaded_;
    mutable std::string value_;
};

}  // namespace lumox

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumox {

inline constexpr std::string_view protectedFileHeader = "LUMOX1\n";

// Scrambled file storage for subscriptions and configurations: the header
// "LUMOX1\n" and the Base64 text of the content XOR-ed with a keystream made
// from a fixed key text and the user's login name. It hides the content from
// a casual look; it is not encryption and carries no integrity check.
class ProtectedStore {
public:
    ProtectedStore(std::string fixedKeyText, std::string userName);

    // The scrambling operation; applying it twice gives the input back.
    std::string transformConfigData(std::string_view data) const;
    std::string protectConfigData(std::string_view data) const { return transformConfigData(data); }
    std::string unprotectConfigData(std::string_view data) const { return transformConfigData(data); }

    // Atomic write of the protected form, then permissions 0600. Throws
    // std::filesystem::filesystem_error.
    void writeProtectedData(std::string_view data, const std::filesystem::path& file) const;
    void writeProtectedString(std::string_view text, const std::filesystem::path& file) const {
        writeProtectedData(text, file);
    }

    // The plain content of a protected file, or the file's bytes unchanged
    // when it is not in the protected form. Throws when it cannot be read.
    std::string readProtectedData(const std::filesystem::path& file) const;

    // Permissions 0600; throws std::filesystem::filesystem_error.
    static void protectFile(const std::filesystem::path& file);

private:
    std::string key() const { return fixedKeyText_ + userName_; }

    std::string fixedKeyText_;
    std::string userName_;
};

}  // namespace lumox

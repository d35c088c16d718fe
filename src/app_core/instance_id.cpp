/*
 * Gives a data folder's path one spelling and hashes it into an application id, so that "/a/b",
 * "/a/./b" and "/a/b/" yield the same id.
 */
#include "app_core/instance_id.hpp"

#include <cstdint>
#include <cstdio>
#include <system_error>

namespace lumox {

namespace fs = std::filesystem;

fs::path resolvedDataFolder(const fs::path& dataFolder) {
    std::error_code error;
    fs::path absolute = fs::absolute(dataFolder, error);
    // On failure the library call returns an empty path, so each step falls back to the path
    // before it.
    if (error) absolute = dataFolder;
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) resolved = absolute;
    resolved = resolved.lexically_normal();
    // "/a/b/" names the same folder as "/a/b".
    if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
    return resolved;
}

std::string applicationIdForDataFolder(const fs::path& dataFolder) {
    // FNV-1a, 64 bits: the id only tells folders apart, it guards nothing.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const std::string text = resolvedDataFolder(dataFolder).string();
    for (const char byte : text) {
        // Without the cast a negative char would sign-extend and change the upper bits of the hash
        // too.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    // Sixteen digits and the closing NUL; the format pads with zeros, so the id's length is fixed.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("org.lumox.Lumox.d") + digits;
}

}  // namespace lumox

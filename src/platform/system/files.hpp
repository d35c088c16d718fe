#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace lumox {

namespace fs = std::filesystem;

// Writes `bytes` to a temporary file beside `target` and renames it over the
// target, so a reader sees the old file or the new one, never a part. A new
// file gets `mode` (before the rename, so it is never readable by others).
// Throws std::filesystem::filesystem_error on failure.
void writeFileAtomically(const fs::path& target, std::string_view bytes, mode_t mode = 0644);

// Removes the temporary files writeFileAtomically leaves in `folder` when the
// process dies between creating and renaming one: regular files named
// "." + name + ".tmp-" + 16 lower-case hex digits, nothing else; with
// `onlyFor`, only those of the file of that name (for folders other programs
// write too). Errors are ignored.
void removeLeftoverTemporaryFiles(const fs::path& folder, std::string_view onlyFor = {});

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const fs::path& path);

// Creates `folder` and every missing folder above it with permissions 0700,
// whatever the umask; folders that exist already are left as they are (a
// folder the user made keeps the user's bits). Throws
// std::filesystem::filesystem_error when one cannot be made or something
// other than a folder is in the way.
void createPrivateFolders(const fs::path& folder);

// Sets POSIX permission bits; throws std::filesystem::filesystem_error.
void setPermissions(const fs::path& path, mode_t mode);

// Clears the group and other bits of an existing regular file that `mode`
// does not grant them; a missing file or an error is ignored.
void tightenPermissions(const fs::path& path, mode_t mode = 0600);

// Whether anything exists at the path (errors count as no).
bool fileExists(const fs::path& path);

// The permission bits of a file, or nothing when it does not exist.
std::optional<mode_t> permissionsOf(const fs::path& path);

}  // namespace lumox

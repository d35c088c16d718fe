#pragma once

#include <filesystem>
#include <string>

namespace lumox {

// The one spelling of a data folder: absolute, symbolic links of the part
// that exists resolved, ".", ".." and repeated or trailing slashes gone.
std::filesystem::path resolvedDataFolder(const std::filesystem::path& dataFolder);

// The desktop app's application id (its D-Bus name) for a data folder: one
// instance runs per folder, however the folder is spelled on the command line.
// "org.lumox.Lumox.d" followed by 16 hexadecimal digits of the resolved path.
std::string applicationIdForDataFolder(const std::filesystem::path& dataFolder);

}  // namespace lumox

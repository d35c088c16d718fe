#pragma once

#include "os/linux/kconfig_entries.hpp"
#include "runtime/system_proxy_backend.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace lumox {

// KDE's proxy settings live in kioslaverc, group "Proxy Settings".
inline constexpr std::string_view kdeProxyFile = "kioslaverc";
inline constexpr std::string_view kdeProxyGroup = "Proxy Settings";

// The entries KDE's settings module writes: ProxyType 1 is a manual proxy,
// 0 none (turning off changes nothing else); addresses are
// "scheme://host port".
std::vector<KConfigEntry> kdeProxyEntries(const ProxyPorts& ports, bool enabled);

// Sets the entries in the kioslaverc of `configFolder` with one atomic
// replacement of the file (a new file, and a missing folder, only readable
// by the user). Every other byte of the file stays. False, with nothing
// written, when the file is there but is no regular file or cannot be read,
// when withKConfigEntries leaves it to KConfig, or when the write fails:
// kwriteconfig is then the way.
bool writeKdeProxyFile(const std::filesystem::path& configFolder, const std::vector<KConfigEntry>& entries);

// The same entries as kwriteconfig argument lists, one per key, in order.
std::vector<std::vector<std::string>> kwriteconfigRuns(const std::vector<KConfigEntry>& entries);

}  // namespace lumox

/*
 * Builds KDE's proxy entries and stores them, either by rewriting the file in place of KConfig or
 * as arguments for its command line writer. A false result from the rewrite comes before the file
 * is replaced, so the caller can go on to the other way with the same entries.
 */
#include "os/linux/kde_proxy_settings.hpp"

#include "platform/system/files.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace lumox {

std::vector<KConfigEntry> kdeProxyEntries(const ProxyPorts& ports, bool enabled) {
    if (!enabled) return {{"ProxyType", "0"}};
    const std::string host(proxyHost);
    const std::string http = "http://" + host + " " + std::to_string(ports.http);
    return {
        {"ProxyType", "1"},
        {"httpProxy", http},
        {"httpsProxy", http},
        {"socksProxy", "socks://" + host + " " + std::to_string(ports.socks)},
    };
}

bool writeKdeProxyFile(const std::filesystem::path& configFolder, const std::vector<KConfigEntry>& entries) {
    const std::filesystem::path file = configFolder / kdeProxyFile;
    struct stat info {};
    std::string text;
    // Holds for a new file only; an existing one keeps its own mode.
    mode_t mode = 0600;
    if (::lstat(file.c_str(), &info) == 0) {
        // A link (a settings folder kept elsewhere) is left to KConfig, which
        // writes through it.
        if (!S_ISREG(info.st_mode)) return false;
        auto read = readWholeFile(file);
        if (!read) return false;
        text = std::move(*read);
        // Drops the file type bits: 0100644 becomes 0644.
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        // Only a missing file counts as empty text. After another error the file may exist with
        // settings that a fresh one would wipe out.
        return false;
    }
    const auto rewritten = withKConfigEntries(text, kdeProxyGroup, entries);
    if (!rewritten) return false;
    try {
        createPrivateFolders(configFolder);
        writeFileAtomically(file, *rewritten, mode);
    } catch (const std::filesystem::filesystem_error&) {
        return false;
    }
    return true;
}

std::vector<std::vector<std::string>> kwriteconfigRuns(const std::vector<KConfigEntry>& entries) {
    std::vector<std::vector<std::string>> runs;
    for (const auto& entry : entries) {
        runs.push_back({"--file", std::string(kdeProxyFile), "--group", std::string(kdeProxyGroup), "--key", entry.key,
                        entry.value});
    }
    return runs;
}

}  // namespace lumox

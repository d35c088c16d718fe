#include "web/launch_at_login.hpp"

#include "platform/system/files.hpp"

namespace lumox {
namespace {

// The entry is the user's own, readable by the session that starts it.
constexpr mode_t entryFileMode = 0644;

// The kernel marks the link of a program replaced while it runs (a package
// upgrade) with this suffix; the new program sits at the original path.
constexpr std::string_view replacedSuffix = " (deleted)";

}  // namespace

std::filesystem::path runningExecutable() {
    std::string path = std::filesystem::read_symlink("/proc/self/exe").string();
    if (path.ends_with(replacedSuffix)) path.resize(path.size() - replacedSuffix.size());
    return path;
}

LaunchAtLogin::LaunchAtLogin(const LoginItemEntry& entry, SettingsStore& settings, DiagnosticLog& log)
    : entry_(entry), settings_(settings), log_(log) {}

void LaunchAtLogin::setAutoLaunch(bool enabled, Completion completion) {
    try {
        // ~/.config/autostart (or ~/Library/LaunchAgents) and the folders
        // above it: whoever can write there runs programs as this user.
        createPrivateFolders(entry_.file().parent_path());
        if (enabled) {
            writeFileAtomically(entry_.file(), entry_.text(), entryFileMode);
        } else {
            // Removing an entry that is not there does nothing.
            std::filesystem::remove(entry_.file());
        }
        settings_.update([enabled](Json& settings) { settings["autoLaunch"] = enabled; });
    } catch (const std::exception& error) {
        log_.append(std::string("native.autoLaunch.error: ") + error.what());
        completion(BridgeError::failure(error.what()));
        return;
    }
    log_.append(std::string("native.autoLaunch.set: ") + (enabled ? "true" : "false"));
    completion(std::nullopt);
}

}  // namespace lumox

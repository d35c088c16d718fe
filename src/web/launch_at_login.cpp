#include "web/launch_at_login.hpp"

#include "platform/files.hpp"
#include "web/desktop_entry.hpp"
#include "web/plist_text.hpp"

namespace lumox {
namespace {

// The entry is the user's own, readable by the session that starts it.
constexpr mode_t entryFileMode = 0644;

// The kernel marks the link of a program replaced while it runs (a package
// upgrade) with this suffix; the new program sits at the original path.
constexpr std::string_view replacedSuffix = " (deleted)";

std::filesystem::path launchedProgram(const Platform& platform, std::filesystem::path linuxProgram) {
    if (platform.kind == PlatformKind::Darwin) return platform.appBundle;
    return linuxProgram.empty() ? runningExecutable() : linuxProgram;
}

}  // namespace

std::filesystem::path runningExecutable() {
    std::string path = std::filesystem::read_symlink("/proc/self/exe").string();
    if (path.ends_with(replacedSuffix)) path.resize(path.size() - replacedSuffix.size());
    return path;
}

LaunchAtLogin::LaunchAtLogin(const Platform& platform, SettingsStore& settings, DiagnosticLog& log,
                             std::filesystem::path linuxProgram)
    : kind_(platform.kind),
      entryFile_(platform.launchAgent),
      program_(launchedProgram(platform, std::move(linuxProgram))),
      settings_(settings),
      log_(log) {}

std::string LaunchAtLogin::entryText() const {
    return kind_ == PlatformKind::Darwin ? launchAgentPlist(program_) : autostartDesktopEntry(program_);
}

void LaunchAtLogin::setAutoLaunch(bool enabled, Completion completion) {
    try {
        std::filesystem::create_directories(entryFile_.parent_path());
        if (enabled) {
            writeFileAtomically(entryFile_, entryText(), entryFileMode);
        } else {
            // Removing an entry that is not there does nothing.
            std::filesystem::remove(entryFile_);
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

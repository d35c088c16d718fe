#include "web/login_item_entry.hpp"

#include "web/desktop_entry.hpp"
#include "web/plist_text.hpp"

namespace lumox {

LaunchAgentEntry::LaunchAgentEntry(std::filesystem::path file, std::filesystem::path bundle)
    : file_(std::move(file)), bundle_(std::move(bundle)) {}

std::string LaunchAgentEntry::text() const { return launchAgentPlist(bundle_); }

AutostartEntry::AutostartEntry(std::filesystem::path file, std::filesystem::path program)
    : file_(std::move(file)), program_(std::move(program)) {}

std::string AutostartEntry::text() const { return autostartDesktopEntry(program_); }

}  // namespace lumox

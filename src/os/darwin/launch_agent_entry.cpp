#include "os/darwin/launch_agent_entry.hpp"

#include "os/darwin/plist_text.hpp"

namespace lumox {

LaunchAgentEntry::LaunchAgentEntry(std::filesystem::path file, std::filesystem::path bundle)
    : file_(std::move(file)), bundle_(std::move(bundle)) {}

std::string LaunchAgentEntry::text() const { return launchAgentPlist(bundle_); }

}  // namespace lumox

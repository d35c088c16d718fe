/*
 * Picks the set of system backends from the profile's kind alone, not from the system it was
 * compiled for. The caller owns the backends returned.
 */
#include "os/os_backends.hpp"

#include "os/darwin/launch_agent_entry.hpp"
#include "os/darwin/networksetup_proxy_backend.hpp"
#include "os/linux/autostart_entry.hpp"
#include "os/linux/desktop_settings_proxy_backend.hpp"
#include "web/launch_at_login.hpp"

#include <stdexcept>

namespace lumox {

OsBackends makeOsBackends(const Platform& platform, const std::filesystem::path& launchProgram) {
    switch (platform.kind) {
    case PlatformKind::Darwin:
        return {std::make_unique<NetworksetupProxyBackend>(platform), ExternalOpener(platform.tool("open")),
                std::make_unique<LaunchAgentEntry>(platform.launchAgent, platform.appBundle)};
    case PlatformKind::Linux:
        // The launchAgent path of the profile serves here as the place of the autostart entry.
        return {std::make_unique<DesktopSettingsProxyBackend>(platform), ExternalOpener(platform.tool("xdg-open")),
                std::make_unique<AutostartEntry>(platform.launchAgent,
                                                 launchProgram.empty() ? runningExecutable() : launchProgram)};
    }
    // Reached only by a kind value outside the cases above.
    throw std::invalid_argument("unknown platform kind");
}

}  // namespace lumox

// Start-up and shutdown of the native side, in their fixed order.
#include "bridge/native_bridge.hpp"

#include "platform/files.hpp"

#include <system_error>

namespace lumox {

void NativeBridge::startUp() {
    std::error_code ignored;
    std::filesystem::create_directories(paths_.appSupportURL, ignored);
    try {
        setPermissions(paths_.appSupportURL, 0700);
    } catch (const std::filesystem::filesystem_error&) {
        // The later file operations report their own failures.
    }

    settings_.ensureLocalSettings();

    const Json settings = settings_.readSettings();
    {
        std::lock_guard lock(selectionMutex_);
        const auto& name = settings["lastSelectedProxyName"];
        lastSelectedProxyName_ = name.is_string() ? name.get<std::string>() : std::string();
        const auto& group = settings["lastSelectedProxyGroup"];
        lastSelectedProxyGroup_ = group.is_string() ? group.get<std::string>() : std::string(selectorGroup);
    }
    // No other thread uses the intent yet; the state queue is its guard later.
    systemProxyEnabledByApp_ = settingBool(settings["proxyEnabled"]).value_or(false);
}

void NativeBridge::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    log_.append("native.shutdown.complete");
}

}  // namespace lumox

// Start-up and shutdown of the native side, in their fixed order.
#include "bridge/native_bridge.hpp"

#include "platform/system/files.hpp"
#include "platform/vocabulary/setting_bool.hpp"

#include <system_error>

namespace lumox {

void NativeBridge::startUp() {
    migration_.migrateAppSupportDirectoryIfNeeded();
    try {
        // The folders above it too (~/.local/share on a fresh account) are
        // made 0700 whatever the umask.
        createPrivateFolders(paths_.appSupportPath);
        setPermissions(paths_.appSupportPath, 0700);
    } catch (const std::filesystem::filesystem_error&) {
        // The later file operations report their own failures.
    }

    // A process killed between writing a temporary file and renaming it
    // leaves the file behind, with whatever it held (plaintext proxy
    // passwords in the runtime configuration's case).
    removeLeftoverTemporaryFiles(paths_.appSupportPath);
    removeLeftoverTemporaryFiles(paths_.launchAgentPath.parent_path(), paths_.launchAgentPath.filename().string());
    for (const auto& file : {controllerSecret_.file(), paths_.protectedRawConfigPath, paths_.protectedConfigPath})
        tightenPermissions(file, 0600);

    migration_.migratePlaintextConfigsIfNeeded();
    runtimeConfig_.removeRuntimePlaintextConfigs();
    migration_.cleanupLegacyPlaintextArtifacts();
    migration_.protectLegacySensitiveFiles();

    settings_.ensureLocalSettings();

    const Json settings = settings_.readSettings();
    const auto& name = settings["lastSelectedProxyName"];
    const auto& group = settings["lastSelectedProxyGroup"];
    selection_.loadRemembered(group.is_string() ? group.get<std::string>() : std::string(selectorGroup),
                              name.is_string() ? name.get<std::string>() : std::string());
    systemProxy_.loadDesiredState(settingBool(settings["proxyEnabled"]).value_or(false));

    supervisor_.ensureGeoDataFiles();
}

void NativeBridge::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    trafficMeter_.stop();
    systemProxy_.clearForShutdown();
    supervisor_.stopForShutdown();
    // Also keeps a rebuild still running elsewhere from writing the plain
    // file again once we are gone.
    runtimeConfig_.closeRuntimePlaintextConfigs();
    log_->append("native.shutdown.complete");
}

}  // namespace lumox

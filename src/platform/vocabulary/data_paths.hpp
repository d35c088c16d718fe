/*
 * Turns a platform profile into the set of paths the client works with. Fixed file names are
 * joined to the support folder, while the other folders are taken over from the profile unchanged.
 * Nothing here touches the disk.
 */
#pragma once

#include "platform/system/platform_profile.hpp"

#include <filesystem>

namespace lumox {

// Every file location the client uses in its data folder and beside it,
// derived from the platform profile.
struct DataPaths {
    std::filesystem::path appSupportPath;
    std::filesystem::path legacyAppSupportPath;
    std::filesystem::path tmpYamlPath;
    std::filesystem::path configYamlPath;
    // Despite the name, this and the next path lie in the current support folder, not in
    // legacyAppSupportPath.
    std::filesystem::path legacyTmpYamlPath;
    std::filesystem::path legacyConfigYamlPath;
    std::filesystem::path protectedRawConfigPath;
    std::filesystem::path protectedConfigPath;
    std::filesystem::path settingsPath;
    std::filesystem::path logPath;
    std::filesystem::path libsPath;
    std::filesystem::path appBundlePath;
    std::filesystem::path launchAgentPath;

    static DataPaths from(const Platform& platform) {
        const auto& support = platform.appSupport;
        // Values are matched to fields by position and the fields share one type, so a swapped
        // pair would still compile.
        return DataPaths{
            support,
            platform.legacyAppSupport,
            support / ".lumox-runtime-tmp.yaml",
            support / ".lumox-runtime-config.yaml",
            support / "tmp.yaml",
            support / "config.yaml",
            support / ".lumox-subscribe.dat",
            support / ".lumox-config.dat",
            support / "lumox-local.json",
            support / "native-webview.log",
            platform.libs,
            platform.appBundle,
            platform.launchAgent,
        };
    }
};

}  // namespace lumox

#pragma once

#include "platform/platform_profile.hpp"

#include <filesystem>

namespace lumox {

// Every file location the bridge uses, derived from the platform profile.
struct BridgePaths {
    std::filesystem::path appSupportURL;
    std::filesystem::path legacyAppSupportURL;
    std::filesystem::path tmpYamlURL;
    std::filesystem::path configYamlURL;
    std::filesystem::path legacyTmpYamlURL;
    std::filesystem::path legacyConfigYamlURL;
    std::filesystem::path protectedRawConfigURL;
    std::filesystem::path protectedConfigURL;
    std::filesystem::path settingsURL;
    std::filesystem::path logURL;
    std::filesystem::path libsURL;
    std::filesystem::path appBundleURL;
    std::filesystem::path launchAgentURL;

    static BridgePaths from(const Platform& platform) {
        const auto& support = platform.appSupport;
        return BridgePaths{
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

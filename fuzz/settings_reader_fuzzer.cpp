// libFuzzer target: the settings reader on arbitrary file content. Whatever
// the file holds, the settings read as an object with every default key and
// a canonical mode, and the start-up repair leaves a file that reads back as
// such an object.

#include "config/settings_store.hpp"
#include "fuzz_folder.hpp"
#include "platform/system/files.hpp"
#include "platform/text/json_bounds.hpp"

#include <cstdint>
#include <string_view>

using lumox_fuzz::require;

namespace {

void checkSettings(const lumox::Json& settings) {
    require(settings.is_object(), "settings that are not an object");
    for (const char* key : {"tun", "apiBase", "mode", "autoLaunch", "proxyEnabled", "lastSelectedProxyGroup",
                            "lastSelectedProxyName"})
        require(settings.contains(key), "a default key missing");
    const auto& mode = settings["mode"];
    require(mode == "rule" || mode == "global" || mode == "direct", "a mode that is not canonical");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto settingsFile = lumox_fuzz::folder() / "lumox-local.json";
    lumox::writeFileAtomically(settingsFile, std::string_view(reinterpret_cast<const char*>(data), size), 0600);
    lumox::SettingsStore store(settingsFile, lumox_fuzz::folder() / "absent.plist",
                               [] { return lumox::RememberedSelection{"SELECT", ""}; });
    checkSettings(store.readSettings());
    (void)store.readTunSetting();
    (void)store.readModeSetting();

    store.ensureLocalSettings();
    const auto repaired = lumox::readWholeFile(settingsFile);
    require(repaired.has_value(), "the repaired file cannot be read");
    const lumox::Json written = lumox::parseJsonWithinDepth(*repaired);
    require(written.is_object(), "the repaired file is not an object");
    checkSettings(store.readSettings());
    return 0;
}

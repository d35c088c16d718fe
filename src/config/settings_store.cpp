/*
 * Serves a JSON settings record from a file, filling its gaps with defaults computed at call time.
 * Reads pass through readObject, which yields nothing unless the file holds a JSON object, and
 * readSettings then completes a copy of that object without touching the file. The two writing
 * paths, ensureLocalSettings and update, hold writeMutex_ from reading until writing. Plain
 * readers skip that lock and take lastReadMutex_ just around the parse cache. The stored
 * "autoLaunch" never decides anything for readers: whether the launch agent file exists does.
 */
#include "config/settings_store.hpp"

#include "config/mode_spelling.hpp"
#include "platform/system/files.hpp"
#include "platform/text/json_bounds.hpp"
#include "platform/vocabulary/ports.hpp"
#include "platform/vocabulary/setting_bool.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace lumox {
namespace {

// The settings file is written owner-only from its first write on.
constexpr mode_t settingsFileMode = 0600;

std::string canonicalMode(const Json& record) {
    auto mode = record.find("mode");
    if (mode == record.end() || !mode->is_string()) return std::string(defaultMihomoMode);
    return normalizedMihomoMode(mode->get_ref<const std::string&>()).value_or(std::string(defaultMihomoMode));
}

}  // namespace

void writeJSON(const Json& record, const std::filesystem::path& file) {
    auto text = writeJsonText(record, JsonStyle::Pretty);
    if (!text) throw std::runtime_error("the record cannot be written as JSON");
    writeFileAtomically(file, *text, settingsFileMode);
}

SettingsStore::SettingsStore(std::filesystem::path settingsFile, std::filesystem::path launchAgentFile,
                             std::function<RememberedSelection()> rememberedSelection)
    : settingsFile_(std::move(settingsFile)),
      launchAgentFile_(std::move(launchAgentFile)),
      rememberedSelection_(std::move(rememberedSelection)) {}

// The error_code overload makes a failed lookup count as "not enabled" instead of throwing.
bool SettingsStore::isAutoLaunchEnabled() const {
    std::error_code error;
    return std::filesystem::exists(launchAgentFile_, error);
}

// Every key here is in readSettings' list of default keys.
Json SettingsStore::defaultSettings() const {
    const RememberedSelection remembered = rememberedSelection_();
    return Json{
        {"tun", false},
        {"apiBase", ""},
        {"mode", defaultMihomoMode},
        {"autoLaunch", isAutoLaunchEnabled()},
        {"proxyEnabled", false},
        {"lastSelectedProxyGroup", remembered.group.empty() ? std::string(selectorGroup) : remembered.group},
        {"lastSelectedProxyName", remembered.name},
    };
}

// The file is read on every call and its text compared with the cached one, so a change made by
// another program is noticed without invalidating anything. Parsing runs outside the lock: two
// threads may parse the same new text, and each returns its own result. Text that is no JSON
// object leaves the cache as it was.
std::optional<Json> SettingsStore::readObject() const {
    auto text = readWholeFile(settingsFile_);
    if (!text) return std::nullopt;
    {
        std::lock_guard lock(lastReadMutex_);
        if (lastRead_ && lastRead_->text == *text) return lastRead_->record;
    }
    Json parsed = parseJsonWithinDepth(*text);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    std::lock_guard lock(lastReadMutex_);
    lastRead_ = LastRead{std::move(*text), parsed};
    return parsed;
}

Json SettingsStore::readSettings() const {
    auto record = readObject();
    if (!record) return defaultSettings();
    // The defaults (which look at the remembered node and the login item)
    // only when the file lacks one of their keys.
    static constexpr std::string_view defaultKeys[] = {"tun", "apiBase", "mode", "autoLaunch", "proxyEnabled",
                                                       "lastSelectedProxyGroup", "lastSelectedProxyName"};
    const bool lacksDefault =
        std::any_of(std::begin(defaultKeys), std::end(defaultKeys), [&](std::string_view key) { return !record->contains(key); });
    if (lacksDefault) {
        const Json defaults = defaultSettings();
        for (const auto& [key, value] : defaults.items())
            if (!record->contains(key)) (*record)[key] = value;
    }
    (*record)["mode"] = canonicalMode(*record);
    (*record)["autoLaunch"] = isAutoLaunchEnabled();
    return *record;
}

// Brings the file itself up to date, where readSettings completes just the returned record. When
// readObject yields nothing, the defaults replace the file whole; otherwise it is written only if
// something differed.
void SettingsStore::ensureLocalSettings() {
    std::lock_guard lock(writeMutex_);
    const Json defaults = defaultSettings();
    const auto writeIgnoringErrors = [this](const Json& record) {
        try {
            writeJSON(record, settingsFile_);
        } catch (const std::exception&) {
            // A settings file that cannot be written stays as it was.
        }
    };
    auto record = readObject();
    if (!record) {
        writeIgnoringErrors(defaults);
        return;
    }
    bool changed = false;
    for (const auto& [key, value] : defaults.items()) {
        if (record->contains(key)) continue;
        (*record)[key] = value;
        changed = true;
    }
    const std::string mode = canonicalMode(*record);
    if ((*record)["mode"] != mode) {
        (*record)["mode"] = mode;
        changed = true;
    }
    const bool autoLaunch = isAutoLaunchEnabled();
    // settingBool gives an optional, and an empty one differs from both true and false, so an
    // "autoLaunch" it cannot interpret is rewritten too.
    if (settingBool((*record)["autoLaunch"]) != autoLaunch) {
        (*record)["autoLaunch"] = autoLaunch;
        changed = true;
    }
    if (changed) writeIgnoringErrors(*record);
}

bool SettingsStore::readTunSetting() const { return settingBool(readSettings()["tun"]).value_or(false); }

std::string SettingsStore::readModeSetting() const { return canonicalMode(readSettings()); }

// `change` runs while writeMutex_ is held, and that mutex is not recursive, so it must not call
// update or ensureLocalSettings; the reading methods are fine. If it throws, nothing is written.
void SettingsStore::update(const std::function<void(Json& settings)>& change) {
    std::lock_guard lock(writeMutex_);
    Json settings = readSettings();
    change(settings);
    writeJSON(settings, settingsFile_);
}

}  // namespace lumox

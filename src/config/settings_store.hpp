#pragma once

#include "platform/text/json_writer.hpp"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace lumox {

// Writes a record as pretty-printed JSON with sorted keys, atomically.
// Throws std::filesystem::filesystem_error (or std::runtime_error when the
// record cannot be written as JSON).
void writeJSON(const Json& record, const std::filesystem::path& file);

// The remembered node, as the settings defaults need it.
struct RememberedSelection {
    std::string group;
    std::string name;
};

// The settings file "lumox-local.json": the user's few persistent choices.
// Readers always return the complete record; foreign keys survive writes.
class SettingsStore {
public:
    SettingsStore(std::filesystem::path settingsFile, std::filesystem::path launchAgentFile,
                  std::function<RememberedSelection()> rememberedSelection);

    Json defaultSettings() const;
    void ensureLocalSettings();
    Json readSettings() const;
    bool readTunSetting() const;
    std::string readModeSetting() const;
    bool isAutoLaunchEnabled() const;

    // Read, change, write under one lock, so that two writers never lose
    // each other's change. Throws what writeJSON throws.
    void update(const std::function<void(Json& settings)>& change);

    const std::filesystem::path& file() const { return settingsFile_; }

private:
    std::optional<Json> readObject() const;

    // The file's text as last read and the object parsed from it: the same
    // text is not parsed again (the page reads the settings often).
    struct LastRead {
        std::string text;
        Json record;
    };

    std::filesystem::path settingsFile_;
    std::filesystem::path launchAgentFile_;
    std::function<RememberedSelection()> rememberedSelection_;
    std::mutex writeMutex_;
    mutable std::mutex lastReadMutex_;
    mutable std::optional<LastRead> lastRead_;  // guarded by lastReadMutex_
};

}  // namespace lumox

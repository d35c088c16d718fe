/*
 * Moves or merges the old data folder into the current one, rewrites plaintext configurations in
 * protected form, deletes known leftovers and tightens sensitive files. The folder step has to
 * come first, since the clean-up and the protection look only in the current folder. File system
 * errors are swallowed at each step so that start-up can go on.
 */
#include "bridge/legacy_migration.hpp"

#include "platform/system/console_log.hpp"
#include "platform/system/files.hpp"

#include <array>
#include <system_error>

namespace lumox {
namespace {

namespace fs = std::filesystem;

bool isLegacyLeftoverFile(const std::string& name) {
    static constexpr std::array<std::string_view, 4> names = {"tmp.yaml", "config.yaml", "lumox-full.yaml",
                                                              "tmp.yaml.before-fix-test.yaml"};
    for (auto leftover : names)
        if (name == leftover) return true;
    // The suffix also catches names outside the list, such as other.yaml.before-fix-test.yaml.
    return name.ends_with(".before-fix-test.yaml");
}

// The hyphen is required: backup-1, old-backup-2 and data-backup match, while a folder named just
// backup does not.
bool isBackupFolder(const std::string& name) { return name.find("backup-") != std::string::npos || name.ends_with("-backup"); }

// Looks at the entry itself without following links, so a dangling link counts as present. A
// lookup that fails counts as absent.
bool entryExists(const fs::path& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found && !ignored;
}

void setFolderPermissions(const fs::path& folder) {
    try {
        setPermissions(folder, 0700);
    } catch (const fs::filesystem_error&) {
        // Best effort: start-up sets them again.
    }
}

}  // namespace

void LegacyMigration::migrateAppSupportDirectoryIfNeeded() {
    const fs::path& legacy = paths_.legacyAppSupportPath;
    const fs::path& current = paths_.appSupportPath;
    // Equal paths must stop here, because the merge below ends by removing the legacy folder,
    // which would then be the current one.
    if (!entryExists(legacy) || legacy == current) return;
    if (!entryExists(current)) {
        std::error_code error;
        try {
            createPrivateFolders(current.parent_path());
        } catch (const fs::filesystem_error& failure) {
            error = failure.code();
        }
        // A rename cannot cross file systems, for example; a failure is logged and falls through
        // to the entry-by-entry merge.
        if (!error) fs::rename(legacy, current, error);
        if (!error) {
            setFolderPermissions(current);
            return;
        }
        consoleLog("failed to move legacy app support: " + error.message());
    }
    try {
        createPrivateFolders(current);
    } catch (const fs::filesystem_error& failure) {
        consoleLog("failed to merge legacy app support: " + failure.code().message());
        return;
    }
    std::error_code error;
    fs::directory_iterator entries(legacy, error);
    if (error) {
        consoleLog("failed to merge legacy app support: " + error.message());
        return;
    }
    for (const auto& entry : entries) {
        const fs::path target = current / entry.path().filename();
        // Only top-level names are compared, so a folder present on both sides is skipped whole
        // and not merged inside.
        if (entryExists(target)) continue;  // the current copy wins
        std::error_code ignored;
        fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ignored);
    }
    setFolderPermissions(current);
    std::error_code ignored;
    fs::remove_all(legacy, ignored);
}

void LegacyMigration::migratePlaintextConfigsIfNeeded() {
    const std::pair<const fs::path*, const fs::path*> pairs[] = {
        {&paths_.legacyTmpYamlPath, &paths_.protectedRawConfigPath},
        {&paths_.legacyConfigYamlPath, &paths_.protectedConfigPath},
    };
    for (const auto& [plain, target] : pairs) {
        auto content = readWholeFile(*plain);
        // When nothing could be read, the removal below is skipped too.
        if (!content) continue;
        try {
            store_.writeProtectedData(*content, *target);
        } catch (const fs::filesystem_error&) {
            // The plaintext goes either way; the subscription is fetched again.
        }
        std::error_code ignored;
        fs::remove(*plain, ignored);
    }
}

void LegacyMigration::cleanupLegacyPlaintextArtifacts() {
    std::error_code error;
    fs::directory_iterator entries(paths_.appSupportPath, error);
    if (error) return;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        // This follows links, so a link to a folder counts as a folder; remove_all then deletes
        // the link and not what it points to. If the type cannot be read, the entry is judged by
        // the file names.
        const bool isFolder = entry.is_directory(typeError) && !typeError;
        std::error_code ignored;
        if (isFolder) {
            if (isBackupFolder(name)) fs::remove_all(entry.path(), ignored);
        } else if (isLegacyLeftoverFile(name)) {
            fs::remove(entry.path(), ignored);
        }
    }
}

void LegacyMigration::protectLegacySensitiveFiles() {
    for (const char* name : {"token", "auth_data", "lumox-local.json", "xboard-local.json", "native-webview.log"}) {
        const fs::path file = paths_.appSupportPath / name;
        if (!fileExists(file)) continue;
        // The try sits inside the loop, so a failure on one file does not keep the later ones from
        // being protected.
        try {
            ProtectedStore::protectFile(file);
        } catch (const fs::filesystem_error&) {
            // Best effort.
        }
    }
}

}  // namespace lumox

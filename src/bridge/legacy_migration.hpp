#pragma once

#include "config/protected_store.hpp"
#include "platform/vocabulary/data_paths.hpp"

namespace lumox {

// Brings an earlier version's files into the current layout at start-up:
// its data folder, its plaintext configurations (into protected form), its
// leftovers, and the permissions of its sensitive files. Nothing here reports
// a failure; the two folder-migration failures go to the system console.
class LegacyMigration {
public:
    LegacyMigration(const DataPaths& paths, const ProtectedStore& store) : paths_(paths), store_(store) {}

    void migrateAppSupportDirectoryIfNeeded();
    void migratePlaintextConfigsIfNeeded();
    void cleanupLegacyPlaintextArtifacts();
    void protectLegacySensitiveFiles();

private:
    const DataPaths& paths_;
    const ProtectedStore& store_;
};

}  // namespace lumox

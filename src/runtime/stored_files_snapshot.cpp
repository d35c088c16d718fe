#include "runtime/stored_files_snapshot.hpp"

#include "platform/system/files.hpp"

namespace lumox {

StoredFilesSnapshot::StoredFilesSnapshot(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) {
        if (!fileExists(file)) {
            files_.emplace_back(file, std::nullopt);
        } else if (auto bytes = readWholeFile(file)) {
            files_.emplace_back(file, std::move(bytes));
        }
        // A file that cannot be read is left as it is: there is nothing to put back.
    }
}

void StoredFilesSnapshot::restore() const {
    std::optional<std::filesystem::filesystem_error> firstError;
    for (const auto& [file, bytes] : files_) {
        try {
            if (bytes) {
                // The stored files hold subscriptions: owner only, as written.
                writeFileAtomically(file, *bytes, 0600);
                tightenPermissions(file);
            } else {
                std::filesystem::remove(file);
            }
        } catch (const std::filesystem::filesystem_error& error) {
            if (!firstError) firstError = error;
        }
    }
    if (firstError) throw *firstError;
}

}  // namespace lumox

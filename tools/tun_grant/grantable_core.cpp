#include "grantable_core.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace lumox::tungrant {
namespace {

namespace fs = std::filesystem;

// Why `path` could be changed by someone untrusted; empty when it cannot.
std::string untrustedReason(const fs::path& path, const std::vector<uid_t>& trustedOwners) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return path.string() + " cannot be read";
    if (std::find(trustedOwners.begin(), trustedOwners.end(), status.st_uid) == trustedOwners.end())
        return path.string() + " is owned by user " + std::to_string(status.st_uid);
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return path.string() + " is writable by others";
    return {};
}

fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    return error ? fs::path() : canonical;
}

}  // namespace

GrantCheck checkGrantableCore(const fs::path& requested, const std::vector<fs::path>& known,
                              const std::vector<uid_t>& trustedOwners) {
    if (!requested.is_absolute()) return {{}, requested.string() + " is not an absolute path"};
    const fs::path core = resolved(requested);
    if (core.empty()) return {{}, requested.string() + " does not exist"};
    const bool isKnown = std::any_of(known.begin(), known.end(), [&](const fs::path& place) {
        const fs::path target = resolved(place);
        return !target.empty() && target == core;
    });
    if (!isKnown) return {{}, core.string() + " is not where the core is installed"};
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(core, error))) return {{}, core.string() + " is not a regular file"};
    for (fs::path step = core;; step = step.parent_path()) {
        if (std::string reason = untrustedReason(step, trustedOwners); !reason.empty()) return {{}, reason};
        if (step == step.root_path()) break;
    }
    return {core, {}};
}

}  // namespace lumox::tungrant

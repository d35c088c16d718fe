#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumox::tungrant {

// The outcome of checking a binary before it is given capabilities: the
// resolved path to give them to, or why not.
struct GrantCheck {
    std::filesystem::path core;  // resolved; empty when refused
    std::string refusal;         // empty when allowed
};

// A binary may receive capabilities only when its resolved path (every
// symbolic link followed) is the resolved path of one of `known` — the
// places a package installs the core — and when it is a regular file that,
// like every folder above it up to the root, is owned by one of
// `trustedOwners` and writable by nobody else (no group or other write
// bit). Then no other user can replace the file, or any folder or link on
// its path, between this check and the grant, nor afterwards.
GrantCheck checkGrantableCore(const std::filesystem::path& requested, const std::vector<std::filesystem::path>& known,
                              const std::vector<uid_t>& trustedOwners);

}  // namespace lumox::tungrant

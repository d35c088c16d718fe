#pragma once

#include "platform/system/platform_profile.hpp"
#include "runtime/system_proxy_backend.hpp"
#include "web/external_opener.hpp"
#include "web/login_item_entry.hpp"

#include <filesystem>
#include <memory>

namespace lumox {

// The objects through which the client drives the operating system, all of
// one profile's kind: darwin's in src/os/darwin, linux's in src/os/linux.
struct OsBackends {
    std::unique_ptr<const SystemProxyBackend> systemProxy;
    ExternalOpener opener;
    std::unique_ptr<const LoginItemEntry> loginItem;
};

// The one place that turns the profile's kind into its backends.
// `launchProgram` is what the linux login entry starts (an absolute path;
// empty: the running program); darwin's entry opens the profile's bundle.
OsBackends makeOsBackends(const Platform& platform, const std::filesystem::path& launchProgram = {});

}  // namespace lumox

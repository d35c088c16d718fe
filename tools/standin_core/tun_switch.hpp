#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumox::standin {

// A test switch with no counterpart in mihomo: it stands for whether the real
// core holds CAP_NET_ADMIN, without which mihomo listener/sing_tun/server.go New
// fails with "configure tun interface: operation not permitted".
//
// Tests decide how the core comes by the rights TUN mode needs with the
// environment variable LUMOX_STANDIN_TUN of the launcher (the core inherits
// it):
//   "ok" or unset: a launcher that asks for administrator rights, granted;
//   "cancel": the same launcher, refused;
//   "unprivileged": no launcher asks; the core simply lacks CAP_NET_ADMIN,
//     as a real core run by a user does;
//   "unprivileged:FILE": the same, except that the core holds the right when
//     FILE exists as it starts (a test's stand-in for the capability that
//     setcap gives the core's binary).
inline constexpr const char* tunSwitchVariable = "LUMOX_STANDIN_TUN";

enum class TunRights { Granted, Refused, Unprivileged };

struct TunSwitch {
    TunRights rights = TunRights::Granted;
    std::filesystem::path capabilityFile;  // Unprivileged only; may be empty

    // Whether the launcher records the outcome of its rights request.
    bool leavesMarkers() const { return rights != TunRights::Unprivileged; }
    // Whether TUN can come up in a core starting now.
    bool tunPermitted() const;
};

// Nothing when the variable holds another value.
std::optional<TunSwitch> tunSwitchFromEnvironment();

}  // namespace lumox::standin

#pragma once

#include <optional>
#include <string_view>

namespace lumox::standin {

// Tests decide how the administrator-rights request for TUN mode ends, with
// the environment variable LUMOX_STANDIN_TUN of the launcher (the core
// inherits it): "ok" or unset grants the rights, "cancel" refuses them.
inline constexpr const char* tunSwitchVariable = "LUMOX_STANDIN_TUN";

enum class TunRights { Granted, Refused };

// Nothing when the variable holds another value.
std::optional<TunRights> tunRightsFromEnvironment();

}  // namespace lumox::standin

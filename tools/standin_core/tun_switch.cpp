#include "standin_core/tun_switch.hpp"

#include <cstdlib>

namespace lumox::standin {

std::optional<TunRights> tunRightsFromEnvironment() {
    const char* value = std::getenv(tunSwitchVariable);
    const std::string_view text = value != nullptr ? value : "";
    if (text.empty() || text == "ok") return TunRights::Granted;
    if (text == "cancel") return TunRights::Refused;
    return std::nullopt;
}

}  // namespace lumox::standin

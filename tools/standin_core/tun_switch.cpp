#include "standin_core/tun_switch.hpp"

#include <cstdlib>

namespace lumox::standin {

// Holds no shape of mihomo: without the right, the caller logs mihomo
// listener/listener.go ReCreateTun's "Start TUN listening error: %s".
bool TunSwitch::tunPermitted() const {
    switch (rights) {
    case TunRights::Granted:
        return true;
    case TunRights::Refused:
        return false;
    case TunRights::Unprivileged:
        return !capabilityFile.empty() && std::filesystem::exists(capabilityFile);
    }
    return false;
}

std::optional<TunSwitch> tunSwitchFromEnvironment() {
    const char* value = std::getenv(tunSwitchVariable);
    const std::string_view text = value != nullptr ? value : "";
    if (text.empty() || text == "ok") return TunSwitch{TunRights::Granted, {}};
    if (text == "cancel") return TunSwitch{TunRights::Refused, {}};
    constexpr std::string_view unprivileged = "unprivileged";
    if (text == unprivileged) return TunSwitch{TunRights::Unprivileged, {}};
    if (text.starts_with(unprivileged) && text.size() > unprivileged.size() + 1 && text[unprivileged.size()] == ':')
        return TunSwitch{TunRights::Unprivileged, std::filesystem::path(text.substr(unprivileged.size() + 1))};
    return std::nullopt;
}

}  // namespace lumox::standin

#pragma once

#include "standin_core/core_config.hpp"
#include "standin_core/go_json.hpp"

#include <cstdint>
#include <optional>

namespace lumox::standin {

struct ListeningPorts {
    std::uint16_t http = 0;
    std::uint16_t socks = 0;
    std::uint16_t mixed = 0;
};

// The body of GET /configs, fields in the core's order. Ports are those
// actually listening; tunRunning says whether TUN came up.
GoValue renderGeneralSettings(const GeneralSettings& settings, const ListeningPorts& ports, bool tunRunning);

// Applies a PATCH /configs body to a copy of settings. Nothing when the body
// is not an object, a member has the wrong JSON type, or a mode, log level or
// TUN stack is unknown (the core then answers "Body invalid" and changes nothing).
// Unknown members are ignored; a `tun` object without `enable` turns TUN off.
std::optional<GeneralSettings> patchGeneralSettings(const GeneralSettings& settings, const nlohmann::json& body);

}  // namespace lumox::standin

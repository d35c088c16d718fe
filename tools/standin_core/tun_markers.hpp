#pragma once

#include "standin_core/tun_switch.hpp"

#include <filesystem>

namespace lumox::standin {

inline constexpr const char* tunGrantedMarker = ".lumox-tun-admin.ok";
inline constexpr const char* tunRefusedMarker = ".lumox-tun-cancel";

// Records in the data folder how the rights request for TUN mode ended:
// granted leaves only ".lumox-tun-admin.ok", refused only ".lumox-tun-cancel".
// False with the reason when the folder or a marker cannot be written.
bool leaveTunMarkers(const std::filesystem::path& folder, TunRights rights, std::string& error);

}  // namespace lumox::standin

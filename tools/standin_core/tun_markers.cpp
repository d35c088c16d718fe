#include "standin_core/tun_markers.hpp"

#include <fstream>
#include <string>
#include <system_error>

namespace lumox::standin {

bool leaveTunMarkers(const std::filesystem::path& folder, TunRights rights, std::string& error) {
    const bool granted = rights == TunRights::Granted;
    std::error_code status;
    std::filesystem::create_directories(folder, status);
    if (!status) std::filesystem::remove(folder / (granted ? tunRefusedMarker : tunGrantedMarker), status);
    if (status) {
        error = status.message();
        return false;
    }
    const std::filesystem::path marker = folder / (granted ? tunGrantedMarker : tunRefusedMarker);
    std::ofstream file(marker);
    if (!file) {
        error = "cannot write " + marker.string();
        return false;
    }
    return true;
}

}  // namespace lumox::standin

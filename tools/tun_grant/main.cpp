// lumox-tun-grant CORE: run as root through pkexec (polkit action
// com.lumox.native.grant-tun), gives the installed proxy core the
// capabilities TUN mode needs — cap_net_admin to create and route the
// interface, cap_net_bind_service for its DNS listener on port 53 — with
// setcap. It takes only a core installed where the package puts one, owned
// by root and not replaceable by anyone else (grantable_core.hpp).
//
// Exit status: 0 granted; 1 refused (the reason on standard error); 2 wrong
// use; 3 setcap could not be run; otherwise setcap's own status. It never
// exits with 126 or 127, which the client reads as pkexec's "not
// authorised".

#include "grantable_core.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// LUMOX_TUN_GRANT_CORES: the install locations, separated by ':'.
std::vector<fs::path> knownCores() {
    std::vector<fs::path> places;
    std::stringstream list(LUMOX_TUN_GRANT_CORES);
    for (std::string place; std::getline(list, place, ':');)
        if (!place.empty()) places.emplace_back(place);
    return places;
}

int runSetcap(const fs::path& core) {
    for (const char* setcap : {"/usr/sbin/setcap", "/sbin/setcap"}) {
        if (::access(setcap, X_OK) != 0) continue;
        const pid_t child = ::fork();
        if (child < 0) break;
        if (child == 0) {
            char* const environment[] = {const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"), nullptr};
            ::execle(setcap, setcap, "cap_net_admin,cap_net_bind_service+ep", core.c_str(), static_cast<char*>(nullptr),
                     environment);
            ::_exit(3);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) return 3;
        }
        if (!WIFEXITED(status)) return 3;
        const int code = WEXITSTATUS(status);
        return code == 126 || code == 127 ? 3 : code;
    }
    std::cerr << "lumox-tun-grant: setcap is not installed" << std::endl;
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: lumox-tun-grant CORE" << std::endl;
        return 2;
    }
    if (::geteuid() != 0) {
        std::cerr << "lumox-tun-grant: must run as root (through pkexec)" << std::endl;
        return 2;
    }
    const lumox::tungrant::GrantCheck check = lumox::tungrant::checkGrantableCore(argv[1], knownCores(), {0});
    if (!check.refusal.empty()) {
        std::cerr << "lumox-tun-grant: refused: " << check.refusal << std::endl;
        return 1;
    }
    return runSetcap(check.core);
}

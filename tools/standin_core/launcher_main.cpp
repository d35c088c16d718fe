// lumox-standin-launcher, installed as "clash": starts the core installed
// beside it ("clash.mihomo") with the same arguments, in place of this
// process, so the core's command line carries the -d and -f paths.
//
// When the configuration asks for TUN mode, a real launcher obtains
// administrator rights first. This one has no dialog: the environment
// variable LUMOX_STANDIN_TUN (ok, the default, or cancel) decides, and the
// outcome is left as a marker file in the -d folder. With cancel the core
// still starts, and runs without TUN, as a core without the rights does.
// With unprivileged the launcher asks for nothing and leaves no marker, as
// a plain `exec` launcher in front of a real core does.

#include "standin_core/command_line.hpp"
#include "standin_core/core_config.hpp"
#include "standin_core/tun_markers.hpp"
#include "standin_core/tun_switch.hpp"
#include "standin_core/yaml_values.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumox::standin;

constexpr const char* coreFileName = "clash.mihomo";

// Whether the configuration turns TUN on. A file that cannot be read or
// parsed counts as not: the core then reports why it cannot start.
bool tunRequested(const std::filesystem::path& configFile) {
    try {
        return readConfigFile(configFile).general.tun.enable;
    } catch (const ConfigError&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::error_code status;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", status);
    if (status) {
        std::cerr << "cannot locate the launcher: " << status.message() << std::endl;
        return 1;
    }
    const std::filesystem::path core = self.parent_path() / coreFileName;

    std::string error;
    if (const std::optional<CommandLine> line = parseCommandLine(argc, argv, error);
        line && tunRequested(line->configFile)) {
        const std::optional<TunSwitch> tunSwitch = tunSwitchFromEnvironment();
        if (!tunSwitch) {
            std::cerr << tunSwitchVariable << " must be \"ok\", \"cancel\" or \"unprivileged[:FILE]\"" << std::endl;
            return 2;
        }
        if (tunSwitch->leavesMarkers() && !leaveTunMarkers(line->homeFolder, tunSwitch->rights, error)) {
            std::cerr << "cannot record the TUN rights: " << error << std::endl;
            return 1;
        }
    }

    // Inherited overrides would silently change the controller address or
    // secret of a real core started through this launcher.
    for (const char* name : {"CLASH_OVERRIDE_SECRET", "CLASH_OVERRIDE_EXTERNAL_CONTROLLER",
                             "CLASH_OVERRIDE_EXTERNAL_CONTROLLER_UNIX", "CLASH_OVERRIDE_EXTERNAL_CONTROLLER_PIPE"})
        ::unsetenv(name);

    std::vector<char*> arguments(argv, argv + argc);
    std::string corePath = core.string();
    arguments[0] = corePath.data();
    arguments.push_back(nullptr);
    ::execv(corePath.c_str(), arguments.data());
    std::cerr << "cannot start " << corePath << ": " << std::strerror(errno) << std::endl;
    return 127;
}

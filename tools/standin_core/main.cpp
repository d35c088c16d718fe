// lumox-standin-core: a stand-in for the proxy core, for tests and demos on
// machines without the real one. It reads the configuration given with -f,
// serves the REST controller at `external-controller`, and forwards traffic
// arriving on `port` (HTTP), `socks-port` (SOCKS5) and `mixed-port` straight to
// its destination. It logs to standard output, as the core does (mihomo
// log/log.go); only command-line mistakes go to standard error, as Go's flag
// package writes them.

#include "standin_core/command_line.hpp"
#include "standin_core/controller.hpp"
#include "standin_core/core_log.hpp"
#include "standin_core/geo_rules.hpp"
#include "standin_core/core_runtime.hpp"
#include "standin_core/tun_switch.hpp"
#include "standin_core/yaml_values.hpp"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <pthread.h>

namespace {

using namespace lumox::standin;

// The home folder is created when missing, and a missing configuration file
// is created with a minimal configuration, as the core does at start.
bool prepareFiles(const CommandLine& line) {
    std::error_code status;
    std::filesystem::create_directories(line.homeFolder, status);
    if (status) {
        logFatal("Initial configuration directory error: " + status.message());
        return false;
    }
    if (!std::filesystem::exists(line.configFile, status)) {
        std::ofstream file(line.configFile);
        file << "mixed-port: 7890";
        if (!file) {
            logFatal("Initial configuration error: cannot create " + line.configFile.string());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::optional<CommandLine> line = parseCommandLine(argc, argv, error);
    if (!line) {
        std::cerr << error << std::endl;
        return 2;
    }
    const std::optional<TunSwitch> tunSwitch = tunSwitchFromEnvironment();
    if (!tunSwitch) {
        std::cerr << tunSwitchVariable << " must be \"ok\", \"cancel\" or \"unprivileged[:FILE]\"" << std::endl;
        return 2;
    }
    if (!prepareFiles(*line)) return 1;
    useGeoDataFolder(line->homeFolder);
    CoreConfig config;
    try {
        config = readConfigFile(line->configFile);
    } catch (const ConfigError& failure) {
        // mihomo main.go: log.Fatalln("Parse config error: %s", …), exit status 1.
        logFatal(std::string("Parse config error: ") + failure.what());
        return 1;
    }

    // SIGINT and SIGTERM are taken synchronously below, so every thread
    // started from here on must have them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    CoreRuntime runtime(line->configFile, config, tunSwitch->tunPermitted());
    runtime.start();
    Controller controller(runtime);
    // mihomo hub/route/server.go: a controller that cannot listen is only
    // logged; the core runs on without it.
    if (!config.externalController.empty()) {
        if (controller.start(config.externalController, error)) {
            logInfo("RESTful API listening at: " + config.externalController);
        } else {
            logError("External controller listen error: " + error);
        }
    }

    int received = 0;
    while (sigwait(&stopSignals, &received) != 0) {
    }
    // Stopping first ends running delay tests and connections, so that the
    // controller's workers can finish when it is destroyed.
    if (!runtime.shutdown()) std::_Exit(0);  // a connection thread is stuck (e.g. in name resolution)
    return 0;
}

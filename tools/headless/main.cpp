// lumox-headless: the native bridge over standard input and output, for tests
// and automation.
//
//   lumox-headless --home DIR --resources DIR [--profile darwin|linux]
//                  [--tools DIR] [--user NAME] [--core PATH]
//   lumox-headless --print-oss-config-script
//   lumox-headless --print-page-script   (prints the injected page script)
#include "headless_host.hpp"
#include "termination_signals.hpp"

#include "app_core/oss_config_script.hpp"
#include "bridge/page_script.hpp"

#include "platform/user.hpp"
#include "runtime/core_locator.hpp"
#include "web/launch_at_login.hpp"

#include <cstdlib>
#include <future>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

namespace {

int usage(const std::string& problem) {
    std::cerr << "lumox-headless: " << problem << "\n"
              << "usage: lumox-headless --home DIR --resources DIR [--profile darwin|linux] [--tools DIR] [--user NAME]"
                 " [--core PATH]\n"
              << "       lumox-headless --print-page-script\n"
              << "       lumox-headless --print-oss-config-script\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--print-oss-config-script") {
        std::cout << lumox::encryptedOSSConfigScript();
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--print-page-script") {
        std::cout << lumox::nativeCompatibilityScript;
        return std::cout.flush() ? 0 : 1;
    }
    // Before any thread starts: SIGTERM and SIGINT run the same orderly
    // shutdown as {"op":"shutdown"}, once the host exists.
    std::promise<lumox::HeadlessHost*> hostReady;
    lumox::watchTerminationSignals([host = hostReady.get_future().share()] { host.get()->requestShutdown(); });

    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag != "--home" && flag != "--resources" && flag != "--profile" && flag != "--tools" && flag != "--user" &&
            flag != "--core")
            return usage("unknown option " + flag);
        if (i + 1 >= argc) return usage(flag + " needs a value");
        options[flag] = argv[++i];
    }
    if (!options.contains("--home") || !options.contains("--resources")) return usage("--home and --resources are required");

    lumox::PlatformInputs inputs;
    inputs.home = std::filesystem::absolute(options["--home"]);
    inputs.resources = std::filesystem::absolute(options["--resources"]);
    inputs.userName = options.contains("--user") ? options["--user"] : lumox::currentUserName();
    if (options.contains("--tools")) inputs.toolsFolder = std::filesystem::absolute(options["--tools"]);

    const std::string profile = options.contains("--profile") ? options["--profile"] : "linux";
    if (profile != "darwin" && profile != "linux") return usage("--profile must be darwin or linux");
    lumox::Platform platform =
        profile == "darwin" ? lumox::Platform::forDarwin(inputs) : lumox::Platform::forLinux(inputs);

    // Launch at login starts the desktop app, which sits beside this program.
    lumox::BridgeOptions bridgeOptions;
    bridgeOptions.launchProgram = lumox::runningExecutable().parent_path() / "lumox";
    bridgeOptions.requestedCore = lumox::requestedCorePath(
        options.contains("--core") ? std::optional<std::filesystem::path>(options["--core"]) : std::nullopt);

    lumox::HeadlessHost host(std::move(platform), std::move(bridgeOptions), std::cout, std::cerr);
    hostReady.set_value(&host);
    // The host is never destroyed: a late signal may still reach it.
    std::exit(host.run(std::cin));
}

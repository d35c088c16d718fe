// lumox-headless: the native bridge over standard input and output, for tests
// and automation.
//
//   lumox-headless --home DIR --resources DIR [--profile darwin|linux]
//                  [--tools DIR] [--user NAME] [--core PATH]
//   lumox-headless --print-oss-config-script
//   lumox-headless --print-page-script   (prints the injected page script)
#include "headless_host.hpp"
#include "termination_signals.hpp"

#include "app_core/command_line.hpp"
#include "app_core/oss_config_script.hpp"
#include "bridge/page_script.hpp"

#include "platform/system/user.hpp"
#include "runtime/core_locator.hpp"
#include "web/launch_at_login.hpp"

#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

int main(int argc, char** argv) {
    const auto parsed = lumox::parseHeadlessCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* problem = std::get_if<lumox::CommandLineError>(&parsed)) {
        std::cerr << "lumox-headless: " << problem->problem << "\n" << lumox::headlessUsageText();
        return 2;
    }
    if (const auto* info = std::get_if<lumox::CommandLineInfo>(&parsed)) {
        std::cout << info->text;
        return std::cout.flush() ? 0 : 1;
    }
    const auto& line = std::get<lumox::HeadlessCommandLine>(parsed);
    if (line.print == lumox::HeadlessPrint::ossConfigScript) {
        std::cout << lumox::encryptedOSSConfigScript();
        return std::cout.flush() ? 0 : 1;
    }
    if (line.print == lumox::HeadlessPrint::pageScript) {
        std::cout << lumox::nativeCompatibilityScript;
        return std::cout.flush() ? 0 : 1;
    }
    // Before any thread starts: SIGTERM and SIGINT run the same orderly
    // shutdown as {"op":"shutdown"}, once the host exists.
    std::promise<lumox::HeadlessHost*> hostReady;
    lumox::watchTerminationSignals([host = hostReady.get_future().share()] { host.get()->requestShutdown(); });

    const lumox::AppCommandLine& flags = line.shared;
    lumox::PlatformInputs inputs;
    inputs.home = std::filesystem::absolute(*flags.home);
    inputs.resources = std::filesystem::absolute(*flags.resources);
    inputs.userName = flags.user.value_or(lumox::currentUserName());
    if (flags.tools) inputs.toolsFolder = std::filesystem::absolute(*flags.tools);
    lumox::Platform platform =
        flags.profile == "darwin" ? lumox::Platform::forDarwin(inputs) : lumox::Platform::forLinux(inputs);

    // Launch at login starts the desktop app, which sits beside this program.
    lumox::BridgeOptions bridgeOptions;
    bridgeOptions.launchProgram = lumox::runningExecutable().parent_path() / "lumox";
    bridgeOptions.requestedCore = lumox::requestedCorePath(flags.core);

    lumox::HeadlessHost host(std::move(platform), std::move(bridgeOptions), std::cout, std::cerr);
    hostReady.set_value(&host);
    // The host is never destroyed: a late signal may still reach it.
    std::exit(host.run(std::cin));
}

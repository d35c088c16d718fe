#include "app_core/command_line.hpp"

namespace lumox {

std::variant<AppCommandLine, CommandLineError> parseAppCommandLine(const std::vector<std::string>& args) {
    AppCommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag != "--home" && flag != "--resources" && flag != "--profile" && flag != "--tools" && flag != "--user" &&
            flag != "--core")
            return CommandLineError{"unknown option " + flag};
        if (i + 1 >= args.size()) return CommandLineError{flag + " needs a value"};
        const std::string& value = args[++i];
        if (value.empty()) return CommandLineError{flag + " needs a value"};
        if (flag == "--home") line.home = value;
        else if (flag == "--resources") line.resources = value;
        else if (flag == "--tools") line.tools = value;
        else if (flag == "--user") line.user = value;
        else if (flag == "--core") line.core = value;
        else if (value == "linux" || value == "darwin") line.profile = value;
        else return CommandLineError{"--profile must be darwin or linux"};
    }
    return line;
}

std::string appUsageText() {
    return "usage: lumox [--home DIR] [--resources DIR] [--profile darwin|linux] [--tools DIR] [--user NAME] [--core PATH]\n";
}

}  // namespace lumox

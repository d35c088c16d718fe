#include "standin_core/command_line.hpp"

#include <cstdlib>
#include <string_view>

namespace lumox::standin {

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::string& error) {
    std::optional<std::filesystem::path> home, config;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument.size() < 2 || argument[0] != '-') break;  // flags end at the first other argument
        argument.remove_prefix(argument[1] == '-' ? 2 : 1);
        std::string name(argument.substr(0, argument.find('=')));
        std::optional<std::string> value;
        if (argument.find('=') != std::string_view::npos) value = std::string(argument.substr(argument.find('=') + 1));
        if (name != "d" && name != "f") {
            error = "flag provided but not defined: -" + name;
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= argc) {
                error = "flag needs an argument: -" + name;
                return std::nullopt;
            }
            value = argv[++i];
        }
        (name == "d" ? home : config) = std::filesystem::absolute(*value);
    }
    CommandLine line;
    if (home) {
        line.homeFolder = *home;
    } else {
        const char* userHome = std::getenv("HOME");
        line.homeFolder = std::filesystem::path(userHome != nullptr ? userHome : "/") / ".config" / "mihomo";
    }
    line.configFile = config ? *config : line.homeFolder / "config.yaml";
    return line;
}

}  // namespace lumox::standin

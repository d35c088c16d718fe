#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumox::standin {

// The core's command line: -d <home folder> and -f <configuration file>, in
// Go's flag syntax ("-d x", "-d=x", "--d x"). Paths are made absolute against
// the working directory, as the core does (the -f path is not joined to -d).
struct CommandLine {
    std::filesystem::path homeFolder;  // -d; default $HOME/.config/mihomo
    std::filesystem::path configFile;  // -f; default <home folder>/config.yaml
};

// Nothing on an unknown flag or a flag without its value; error then holds
// the message the core prints.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::string& error);

}  // namespace lumox::standin

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumox {

// The desktop app's command line; every flag is optional.
struct AppCommandLine {
    std::optional<std::filesystem::path> home;       // every folder derives from it
    std::optional<std::filesystem::path> resources;  // holds dist/ and libs/
    std::string profile = "linux";                   // "linux" or "darwin"
    std::optional<std::filesystem::path> tools;      // where OS programs are looked up first
    std::optional<std::string> user;                 // the login name
    std::optional<std::filesystem::path> core;       // the proxy core to run
};

// A flag the app does not know, a flag without its value, or a bad profile.
struct CommandLineError {
    std::string problem;
};

// Parses the arguments after the program name.
std::variant<AppCommandLine, CommandLineError> parseAppCommandLine(const std::vector<std::string>& args);

// The usage text printed with a command-line error.
std::string appUsageText();

}  // namespace lumox

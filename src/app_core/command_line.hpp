#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumox {

// The flags the desktop app and the headless host share; every one is optional
// for the app, the headless host needs --home and --resources.
struct AppCommandLine {
    std::optional<std::filesystem::path> home;       // every folder derives from it
    std::optional<std::filesystem::path> resources;  // holds dist/ and libs/
    std::string profile = "linux";                   // "linux" or "darwin"
    std::optional<std::filesystem::path> tools;      // where OS programs are looked up first
    std::optional<std::string> user;                 // the login name
    std::optional<std::filesystem::path> core;       // the proxy core to run
};

// A flag the program does not know, a flag without its value, or a bad profile.
struct CommandLineError {
    std::string problem;
};

// --help or --version: the text to print on standard output before exiting 0.
struct CommandLineInfo {
    std::string text;
};

// What the headless host does instead of running the bridge.
enum class HeadlessPrint { none, pageScript, ossConfigScript };

struct HeadlessCommandLine {
    AppCommandLine shared;
    HeadlessPrint print = HeadlessPrint::none;
};

using AppCommandLineResult = std::variant<AppCommandLine, CommandLineError, CommandLineInfo>;
using HeadlessCommandLineResult = std::variant<HeadlessCommandLine, CommandLineError, CommandLineInfo>;

// Parse the arguments after the program name.
AppCommandLineResult parseAppCommandLine(const std::vector<std::string>& args);
HeadlessCommandLineResult parseHeadlessCommandLine(const std::vector<std::string>& args);

// The usage text printed with a command-line error.
std::string appUsageText();
std::string headlessUsageText();

}  // namespace lumox

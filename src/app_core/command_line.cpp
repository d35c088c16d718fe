/*
 * Turns the arguments of the two programs into a filled-in structure, an error or a text to print,
 * without printing or exiting here. Both parsers walk the arguments from left to right and stop at
 * the first help flag, version flag or problem. The flags with a value go through one shared
 * reader, which moves the caller's index on to the value. Folders are stored as typed; nothing
 * here looks at the disk.
 */
#include "app_core/command_line.hpp"

#include "platform/vocabulary/app_version.hpp"

#include <array>
#include <string_view>

namespace lumox {

namespace {

constexpr std::string_view sharedFlagsUsage =
    "[--home DIR] [--resources DIR] [--profile darwin|linux] [--tools DIR] [--user NAME] [--core PATH]";

constexpr std::string_view sharedFlagsHelp =
    "  --home DIR          home folder every data, cache and settings folder derives from\n"
    "  --resources DIR     folder holding dist/ (the front-end) and libs/ (the proxy core)\n"
    "  --profile PROFILE   linux (default) or darwin\n"
    "  --tools DIR         folder searched first for the OS programs (gsettings, pkill, ...)\n"
    "  --user NAME         login name (default: the current user)\n"
    "  --core PATH         the mihomo core to run (also LUMOX_CORE)\n"
    "  --help              print this help and exit\n"
    "  --version           print the version and exit\n";

// A flag listed here also needs its own branch in readSharedFlag, since whatever matches no branch
// there is handled as --profile.
constexpr std::array<std::string_view, 6> valueFlags = {"--home", "--resources", "--profile", "--tools", "--user", "--core"};

std::string versionText(std::string_view program) {
    return std::string(program) + " " + std::string(appVersion()) + "\n";
}

// Reads one shared flag and its value at args[i]; advances i past the value.
std::optional<CommandLineError> readSharedFlag(const std::vector<std::string>& args, std::size_t& i, AppCommandLine& line) {
    const std::string& flag = args[i];
    if (i + 1 >= args.size()) return CommandLineError{flag + " needs a value"};
    const std::string& value = args[++i];
    if (value.empty()) return CommandLineError{flag + " needs a value"};
    // A flag given twice keeps its last value. The last two branches do not test the flag: the
    // callers let only names from valueFlags in, so --profile is what remains.
    if (flag == "--home") line.home = value;
    else if (flag == "--resources") line.resources = value;
    else if (flag == "--tools") line.tools = value;
    else if (flag == "--user") line.user = value;
    else if (flag == "--core") line.core = value;
    else if (value == "linux" || value == "darwin") line.profile = value;
    else return CommandLineError{"--profile must be darwin or linux"};
    return std::nullopt;
}

bool isValueFlag(std::string_view flag) {
    for (std::string_view known : valueFlags)
        if (flag == known) return true;
    return false;
}

bool isHelpFlag(std::string_view flag) { return flag == "--help" || flag == "-h"; }

}  // namespace

AppCommandLineResult parseAppCommandLine(const std::vector<std::string>& args) {
    AppCommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Order matters: "--home /x --help" prints the help, while "--bogus --help" stops at the
        // unknown option.
        if (isHelpFlag(flag))
            return CommandLineInfo{"Lumox: the desktop client of your proxy subscription.\n\n" + appUsageText() + "\n" +
                                   std::string(sharedFlagsHelp)};
        if (flag == "--version") return CommandLineInfo{versionText("lumox")};
        if (!isValueFlag(flag)) return CommandLineError{"unknown option " + flag};
        // Leaves i on the value, so the loop's ++i lands on the next flag: with --home at 0 and
        // its value at 1, it goes on at 2.
        if (auto problem = readSharedFlag(args, i, line)) return *problem;
    }
    return line;
}

HeadlessCommandLineResult parseHeadlessCommandLine(const std::vector<std::string>& args) {
    HeadlessCommandLine line;
    // The print flags count only as the sole argument; in the loop below they are unknown options.
    // They return before the check for --home and --resources, which printing does not need.
    if (args.size() == 1 && args[0] == "--print-page-script") line.print = HeadlessPrint::pageScript;
    if (args.size() == 1 && args[0] == "--print-oss-config-script") line.print = HeadlessPrint::ossConfigScript;
    if (line.print != HeadlessPrint::none) return line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (isHelpFlag(flag))
            return CommandLineInfo{"lumox-headless: the Lumox bridge over standard input and output (one JSON message a line).\n\n" +
                                   headlessUsageText() + "\n" + std::string(sharedFlagsHelp) +
                                   "  --print-page-script        print the page script and exit\n"
                                   "  --print-oss-config-script  print the OSS configuration script and exit\n"};
        if (flag == "--version") return CommandLineInfo{versionText("lumox-headless")};
        if (!isValueFlag(flag)) return CommandLineError{"unknown option " + flag};
        if (auto problem = readSharedFlag(args, i, line.shared)) return *problem;
    }
    // Checked after the loop, because the two may come in any order and --help or --version must
    // work without them.
    if (!line.shared.home || !line.shared.resources) return CommandLineError{"--home and --resources are required"};
    return line;
}

std::string appUsageText() { return "usage: lumox " + std::string(sharedFlagsUsage) + "\n"; }

std::string headlessUsageText() {
    return "usage: lumox-headless --home DIR --resources DIR [--profile darwin|linux] [--tools DIR] [--user NAME] "
           "[--core PATH]\n"
           "       lumox-headless --print-page-script\n"
           "       lumox-headless --print-oss-config-script\n"
           "       lumox-headless --help | --version\n";
}

}  // namespace lumox

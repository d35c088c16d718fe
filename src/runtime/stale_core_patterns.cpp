/*
 * Builds the patterns from folder paths, escaping each path before it is joined to fixed, already
 * escaped pieces of a command line.
 */
#include "runtime/stale_core_patterns.hpp"

namespace lumox {
namespace {

// The command line continues with a space or ends.
constexpr std::string_view argumentEnd = "( |$)";

}  // namespace

std::string extendedRegexLiteral(std::string_view text) {
    static constexpr std::string_view special = "\\.[]()*+?{}|^$";
    std::string escaped;
    // Room for the longest result, where each character gets a backslash.
    escaped.reserve(text.size() * 2);
    for (char c : text) {
        // The folder /home/a.b becomes /home/a\.b, so its dot no longer matches other characters.
        if (special.find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::vector<std::string> staleCorePatterns(const std::filesystem::path& dataFolder,
                                           const std::filesystem::path& legacyFolder) {
    const std::string current = extendedRegexLiteral(dataFolder.string());
    const std::string legacy = extendedRegexLiteral(legacyFolder.string());
    // Without this ending, the pattern for config.yaml would also match config.yaml.bak.
    const std::string end(argumentEnd);
    return {
        "-f " + current + "/\\.lumox-runtime-config\\.yaml" + end,
        "clash\\.mihomo.* " + current + "/config\\.yaml" + end,
        "clash\\.mihomo.* " + legacy + "/[^/]*config\\.yaml" + end,
        "clash\\.mihomo.* " + legacy + "/config\\.yaml" + end,
    };
}

}  // namespace lumox

#include "bridge/commands/diagnostics_commands.hpp"

#include "bridge/commands/core_commands.hpp"
#include "platform/system/file_tail.hpp"
#include "platform/vocabulary/app_version.hpp"

namespace lumox {

void registerDiagnosticsCommands(CommandTable& table, DiagnosticsCommandParts parts) {
    table.add("openLogFolder", [parts](const Json&, Resolve resolve, Reject reject) {
        parts.externalLinks.openFolder(parts.paths.logPath.parent_path(),
                                       [resolve = std::move(resolve), reject = std::move(reject)](Outcome<bool> opened) {
                                           if (const auto* error = std::get_if<BridgeError>(&opened)) {
                                               reject(*error);
                                           } else {
                                               resolve(std::get<bool>(opened));
                                           }
                                       });
    });
    table.add("getDiagnostics", [parts](const Json&, Resolve resolve, Reject) {
        readCoreInfo(parts.controller, [parts, resolve = std::move(resolve)](Json core) {
            const std::string coreVersion = core["version"].get<std::string>();
            std::string text = "Lumox " + std::string(appVersion()) + "\n";
            text += "core: " + core["kind"].get<std::string>() + (coreVersion.empty() ? " (not running)" : " " + coreVersion) + "\n";
            text += "profile: " + std::string(parts.platform.name()) + "\n";
            const auto lines = lastLinesOfFile(parts.paths.logPath, diagnosticsLogLines);
            text += "--- the last " + std::to_string(lines.size()) + " lines of the diagnostic log ---\n";
            for (const std::string& line : lines) text += line + "\n";
            resolve(text);
        });
    });
}

}  // namespace lumox

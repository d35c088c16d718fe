/*
 * Registers two page commands that hand the call's first argument to launch at login or to the
 * opener of outside addresses, and settle the call with what comes back.
 */
#include "bridge/commands/system_commands.hpp"

#include "bridge/commands/command_support.hpp"

namespace lumox {

void registerSystemCommands(CommandTable& table, SystemCommandParts parts) {
    table.add("setAutoLaunch", [parts](const Json& args, Resolve resolve, Reject reject) {
        parts.launchAtLogin.setAutoLaunch(boolArg(firstArgument(args)),
                                          answeringSettings(parts.settings, std::move(resolve), std::move(reject)));
    });
    table.add("openExternal", [parts](const Json& args, Resolve resolve, Reject reject) {
        const Json* first = firstArgument(args);
        if (!first || !first->is_string()) {
            reject(BridgeError::missingExternalURL());
            return;
        }
        // Both answer functions move into the completion callback, so they stay alive if the
        // opener finishes after this handler has returned. The check above has to use reject
        // before this point.
        parts.externalLinks.openExternal(first->get_ref<const std::string&>(),
                                         [resolve = std::move(resolve), reject = std::move(reject)](Outcome<bool> opened) {
                                             if (const auto* error = std::get_if<BridgeError>(&opened)) {
                                                 reject(*error);
                                             } else {
                                                 // A false outcome is still an answer and resolves; a
                                                 // BridgeError is what rejects.
                                                 resolve(std::get<bool>(opened));
                                             }
                                         });
    });
}

}  // namespace lumox

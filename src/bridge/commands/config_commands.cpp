#include "bridge/commands/config_commands.hpp"

#include "bridge/commands/command_support.hpp"
#include "bridge/commands/proxy_commands.hpp"
#include "config/subscription_address.hpp"
#include "platform/http/address_parts.hpp"
#include "platform/text/unicode_text.hpp"

namespace lumox {
namespace {

bool isNonBlankText(const Json* value) {
    return value && value->is_string() && !trimUnicodeWhitespace(value->get_ref<const std::string&>()).empty();
}

// An object patches the running configuration, a mode changes the routing,
// and text is a subscription address to download.
void updateConfig(const ConfigCommandParts& parts, const Json& args, Resolve resolve, Reject reject) {
    const Json* first = firstArgument(args);
    if (first && first->is_object()) {
        parts.configuration.patchRuntimeConfig(*first, answeringTrue(std::move(resolve), std::move(reject)));
        return;
    }
    if (auto mode = runtimeModeFromArgs(args)) {
        parts.configuration.patchRuntimeConfig(Json{{"mode", *mode}}, answeringTrue(std::move(resolve), std::move(reject)));
        return;
    }
    if (!first || !first->is_string()) {
        reject(BridgeError::missingSubscribeURL());
        return;
    }
    parts.configuration.downloadSubscription(first->get<std::string>(), answeringTrue(std::move(resolve), std::move(reject)));
}

// Without a patch or a mode, the stored configuration is rebuilt and run.
void putConfig(const ConfigCommandParts& parts, const Json& args, Resolve resolve, Reject reject) {
    const Json* first = firstArgument(args);
    if (first && first->is_object() && !first->empty()) {
        parts.configuration.patchRuntimeConfig(*first, answeringTrue(std::move(resolve), std::move(reject)));
        return;
    }
    if (auto mode = runtimeModeFromArgs(args)) {
        parts.configuration.patchRuntimeConfig(Json{{"mode", *mode}}, answeringTrue(std::move(resolve), std::move(reject)));
        return;
    }
    parts.configuration.applyStoredConfig(answeringTrue(std::move(resolve), std::move(reject)));
}

// The front-end writes subscription addresses, modes and node choices alike.
void writeConfig(const ConfigCommandParts& parts, const Json& args, Resolve resolve, Reject reject) {
    const Json* first = firstArgument(args);
    if (first && first->is_string() && isValidHttpURL(rewriteSubscribeUrl(first->get<std::string>()))) {
        updateConfig(parts, args, std::move(resolve), std::move(reject));
        return;
    }
    if (auto mode = runtimeModeFromArgs(args)) {
        parts.configuration.patchRuntimeConfig(Json{{"mode", *mode}}, answeringTrue(std::move(resolve), std::move(reject)));
        return;
    }
    if (isNonBlankText(first)) {
        answerSetProxy(parts.selection, Json::array({*first}), std::move(resolve), std::move(reject));
        return;
    }
    if (first && first->is_object() && !trimUnicodeWhitespace(parseSetProxyArgs(args).second).empty()) {
        answerSetProxy(parts.selection, args, std::move(resolve), std::move(reject));
        return;
    }
    putConfig(parts, args, std::move(resolve), std::move(reject));
}

}  // namespace

Json configPayload(const ConfigCommandParts& parts) {
    Json payload = {
        {"httpProxyPort", parts.ports.http},
        {"socks5ProxyPort", parts.ports.socks},
        {"localApiPort", parts.ports.controller},
        {"localApiUrl", parts.ports.controllerBaseURL()},
        {"platform", parts.platform.name()},
        {"mode", parts.settings.readModeSetting()},
        {"autoLaunch", parts.settings.isAutoLaunchEnabled()},
        {"proxyEnabled", parts.systemProxy.isSystemProxyDesired()},
    };
    const std::string name(trimUnicodeWhitespace(parts.selection.remembered().name));
    if (!name.empty()) {
        for (const char* key : {"nodeName", "proxyName", "currentProxyName", "selectedProxy", "currentNode"}) payload[key] = name;
    }
    return payload;
}

void registerConfigCommands(CommandTable& table, ConfigCommandParts parts) {
    table.add("getConfig", [parts](const Json&, Resolve resolve, Reject) { resolve(configPayload(parts)); });
    table.add("getSettings", [parts](const Json&, Resolve resolve, Reject) { resolve(parts.settings.readSettings()); });
    table.add("normalizeConfig", [parts](const Json&, Resolve resolve, Reject reject) {
        try {
            parts.runtimeConfig.normalizeTmpYaml(parts.settings.readTunSetting());
            resolve(true);
        } catch (const std::exception& error) {
            reject(BridgeError::failure(error.what()));
        }
    });
    table.add("updateConfig", [parts](const Json& args, Resolve resolve, Reject reject) {
        updateConfig(parts, args, std::move(resolve), std::move(reject));
    });
    table.add("writeConfig", [parts](const Json& args, Resolve resolve, Reject reject) {
        writeConfig(parts, args, std::move(resolve), std::move(reject));
    });
    table.add("putConfig", [parts](const Json& args, Resolve resolve, Reject reject) {
        putConfig(parts, args, std::move(resolve), std::move(reject));
    });
}

}  // namespace lumox

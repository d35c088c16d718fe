#include "bridge/commands/proxy_commands.hpp"

#include "bridge/commands/command_support.hpp"
#include "runtime/server_list.hpp"
#include "runtime/server_list_text.hpp"

#include <initializer_list>
#include <optional>

namespace lumox {
namespace {

std::optional<std::string> firstText(const Json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto found = object.find(key);
        if (found != object.end() && found->is_string()) return found->get<std::string>();
    }
    return std::nullopt;
}

void answerServers(const ProxyCommandParts& parts, std::string_view body, const Resolve& resolve,
                   const ResolveLiteral& resolveLiteral) {
    ServerListReply reply = shapeServerListReply(body);
    if (std::holds_alternative<UnreadableServerList>(reply)) {
        parts.log.append("native.getServers.error: " + std::string(unreadableReplyDescription));
        resolve(false);
        return;
    }
    if (std::holds_alternative<EmptyServerList>(reply)) {
        parts.log.append("native.getServers.empty");
        resolve(false);
        return;
    }
    ServerList& list = std::get<ServerList>(reply);
    if (list.aliasedKey) parts.log.append("native.getServers.alias: SELECT->" + *list.aliasedKey);
    parts.log.append("native.getServers.ok: " + list.summary);
    if (auto* text = std::get_if<std::string>(&list.answer)) {
        resolveLiteral(std::move(*text));
    } else {
        resolve(std::get<Json>(list.answer));
    }
}

// The core's map can hold tens of thousands of nodes: it is read, shaped and
// written on the server-list queue, neither on the session's thread (which
// would hold up every other reply) nor on the main queue, which only
// evaluates the finished answer.
void getServers(const ProxyCommandParts& parts, Resolve resolve, ResolveLiteral resolveLiteral) {
    parts.supervisor.ensureMihomoRunning([parts, resolve = std::move(resolve), resolveLiteral = std::move(resolveLiteral)](bool) {
        parts.controller.proxies().listBody([parts, resolve, resolveLiteral](ControllerBody reply) {
            if (const auto* error = std::get_if<BridgeError>(&reply)) {
                parts.log.append("native.getServers.error: " + error->description);
                resolve(false);
                return;
            }
            parts.serverListQueue.async([parts, resolve, resolveLiteral, body = std::move(std::get<HttpResponse>(reply).body)] {
                answerServers(parts, body, resolve, resolveLiteral);
            });
        });
    });
}

}  // namespace

std::pair<std::string, std::string> parseSetProxyArgs(const Json& args) {
    const std::string defaultGroup(selectorGroup);
    const Json* first = firstArgument(args);
    if (!first) return {defaultGroup, ""};
    if (first->is_object()) {
        return {firstText(*first, {"group", "groupName", "group_name", "selector", "selectorName"}).value_or(defaultGroup),
                firstText(*first, {"name", "proxy", "proxyName", "proxy_name", "server", "value", "key", "node", "selected"})
                    .value_or("")};
    }
    if (args.size() < 2) return {defaultGroup, first->is_string() ? first->get<std::string>() : ""};
    const Json& second = args[1];
    const bool groupGiven = first->is_string() && !first->get_ref<const std::string&>().empty();
    return {groupGiven ? first->get<std::string>() : defaultGroup, second.is_string() ? second.get<std::string>() : ""};
}

void answerSetProxy(ProxySelection& selection, const Json& args, Resolve resolve, Reject reject) {
    auto [group, name] = parseSetProxyArgs(args);
    selection.setProxy(std::move(group), std::move(name),
                       [resolve = std::move(resolve), reject = std::move(reject)](Outcome<bool> outcome) {
                           if (const auto* error = std::get_if<BridgeError>(&outcome)) {
                               reject(*error);
                           } else {
                               resolve(std::get<bool>(outcome));
                           }
                       });
}

void registerProxyCommands(CommandTable& table, ProxyCommandParts parts) {
    table.add("startProxy", [parts](const Json&, Resolve resolve, Reject reject) {
        parts.connect.startProxy(answeringTrue(std::move(resolve), std::move(reject)));
    });
    for (const char* name : {"stopProxy", "closeProxy"}) {
        table.add(name, [parts](const Json&, Resolve resolve, Reject) {
            parts.connect.stopProxy([resolve = std::move(resolve)] { resolve(true); });
        });
    }
    table.add("getServers", [parts](const Json&, Resolve resolve, ResolveLiteral resolveLiteral, Reject) {
        getServers(parts, std::move(resolve), std::move(resolveLiteral));
    });
    table.add("setProxy", [parts](const Json& args, Resolve resolve, Reject reject) {
        answerSetProxy(parts.selection, args, std::move(resolve), std::move(reject));
    });
    table.add("setTun", [parts](const Json& args, Resolve resolve, Reject reject) {
        parts.tun.setTun(boolArg(firstArgument(args)), answeringSettings(parts.settings, std::move(resolve), std::move(reject)));
    });
}

}  // namespace lumox

/*
 * Turns the argument of an httpRequest call into a relay request and settles the call with the
 * relay's outcome. A missing or non-text url is refused before the relay is reached, while an
 * optional field of the wrong type is dropped and the request still goes out.
 */
#include "bridge/commands/web_commands.hpp"

#include "bridge/commands/command_support.hpp"

namespace lumox {
namespace {

std::string headerText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return numberText(value);
    // With the replace handler, ill-formed UTF-8 inside a nested value becomes U+FFFD instead of
    // making dump throw. A null header value gives the text null.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::optional<RelayRequest> relayRequestFromArgs(const Json& args) {
    const Json* first = firstArgument(args);
    if (!first || !first->is_object()) return std::nullopt;
    const auto url = first->find("url");
    if (url == first->end() || !url->is_string()) return std::nullopt;
    RelayRequest request;
    request.url = url->get<std::string>();
    // A method that is not text, such as 5, leaves whatever RelayRequest starts with.
    if (const auto method = first->find("method"); method != first->end() && method->is_string())
        request.method = method->get<std::string>();
    if (const auto headers = first->find("headers"); headers != first->end() && headers->is_object()) {
        for (const auto& [name, value] : headers->items()) request.headers.emplace_back(name, headerText(value));
    }
    if (const auto body = first->find("body"); body != first->end() && body->is_string()) request.body = body->get<std::string>();
    return request;
}

void registerWebCommands(CommandTable& table, HttpRelay& relay) {
    table.add("httpRequest", [&relay](const Json& args, Resolve resolve, Reject reject) {
        auto request = relayRequestFromArgs(args);
        if (!request) {
            reject(BridgeError::invalidRequest());
            return;
        }
        relay.relay(std::move(*request), [resolve = std::move(resolve), reject = std::move(reject)](Outcome<Json> record) {
            if (auto* error = std::get_if<BridgeError>(&record)) {
                reject(*error);
            } else {
                resolve(std::get<Json>(record));
            }
        });
    });
}

}  // namespace lumox

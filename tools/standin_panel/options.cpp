#include "options.hpp"

#include "text.hpp"

#include <charconv>
#include <map>
#include <stdexcept>

namespace lumox::standin {
namespace {

template <typename Number>
Number parseNumber(const std::string& flag, const std::string& text, Number lowest, Number highest) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        throw std::invalid_argument(flag + " needs a number from " + std::to_string(lowest) + " to " +
                                    std::to_string(highest) + ", not \"" + text + "\"");
    return value;
}

// NAME=HOST:PORT; the host may be an IPv6 address in brackets.
NodeEndpoint parseNode(const std::string& text) {
    const auto equals = text.rfind('=');
    const auto colon = text.rfind(':');
    if (equals == std::string::npos || equals == 0 || colon == std::string::npos || colon < equals)
        throw std::invalid_argument("--node needs NAME=HOST:PORT, not \"" + text + "\"");
    NodeEndpoint node;
    node.name = text.substr(0, equals);
    node.host = text.substr(equals + 1, colon - equals - 1);
    if (node.host.size() > 2 && node.host.front() == '[' && node.host.back() == ']')
        node.host = node.host.substr(1, node.host.size() - 2);
    if (node.host.empty()) throw std::invalid_argument("--node needs a host in \"" + text + "\"");
    if (!isPrintableUtf8(node.name)) throw std::invalid_argument("--node names must be printable UTF-8");
    node.port = parseNumber<std::uint16_t>("--node", text.substr(colon + 1), 1, 65535);
    return node;
}

SubscribeFailure parseFailure(const std::string& text) {
    if (text == "404") return SubscribeFailure::NotFound;
    if (text == "500") return SubscribeFailure::ServerError;
    if (text == "empty") return SubscribeFailure::EmptyBody;
    throw std::invalid_argument("--fail-subscribe needs 404, 500 or empty, not \"" + text + "\"");
}

// The options that take no value.
const std::map<std::string, bool PanelOptions::*> kSwitches = {
    {"--help", &PanelOptions::showHelp},         {"--never-expires", &PanelOptions::neverExpires},
    {"--no-plan", &PanelOptions::withoutPlan},   {"--banned", &PanelOptions::banned},
    {"--no-app-url", &PanelOptions::withoutAppUrl},
};

}  // namespace

PanelOptions parseOptions(const std::vector<std::string>& arguments) {
    PanelOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (const auto found = kSwitches.find(flag); found != kSwitches.end()) {
            options.*(found->second) = true;
            continue;
        }
        if (i + 1 >= arguments.size()) throw std::invalid_argument(flag + " needs a value");
        const std::string& value = arguments[++i];
        if (flag == "--port") {
            options.port = parseNumber<std::uint16_t>(flag, value, 0, 65535);
        } else if (flag == "--email") {
            if (value.find('@') == std::string::npos) throw std::invalid_argument("--email needs an address");
            options.email = value;
        } else if (flag == "--password") {
            // The panel refuses shorter passwords before it looks at the account.
            if (characterCount(value) < 8) throw std::invalid_argument("--password needs at least 8 characters");
            options.password = value;
        } else if (flag == "--node-port") {
            options.nodes.push_back({"", "127.0.0.1", parseNumber<std::uint16_t>(flag, value, 1, 65535)});
        } else if (flag == "--node") {
            options.nodes.push_back(parseNode(value));
        } else if (flag == "--fail-subscribe") {
            options.subscribeFailure = parseFailure(value);
        } else if (flag == "--date-offset") {
            options.dateOffsetSeconds = parseNumber<std::int64_t>(flag, value, -315360000, 315360000);
        } else if (flag == "--expired-at") {
            options.expiredAt = parseNumber<std::int64_t>(flag, value, 0, 253402300799);
        } else if (flag == "--app-name") {
            if (!isPrintableUtf8(value)) throw std::invalid_argument("--app-name needs printable UTF-8");
            options.appName = value;
        } else if (flag == "--currency") {
            options.currency = value;
        } else if (flag == "--currency-symbol") {
            options.currencySymbol = value;
        } else {
            throw std::invalid_argument("unknown option " + flag);
        }
    }
    return options;
}

std::string usageText() {
    return "usage: lumox-standin-panel [--port N] [--email ADDRESS] [--password TEXT]\n"
           "                           [--node-port N]... [--node NAME=HOST:PORT]...\n"
           "                           [--fail-subscribe 404|500|empty] [--date-offset SECONDS]\n"
           "                           [--expired-at UNIX_TIME | --never-expires] [--no-plan] [--banned]\n"
           "                           [--app-name NAME] [--currency CODE] [--currency-symbol TEXT]\n"
           "                           [--no-app-url]\n"
           "Serves the service panel's API on 127.0.0.1 and prints {\"port\":N} once it accepts requests.\n"
           "  --port N            port to listen on; 0 (the default) picks a free one\n"
           "  --email, --password the demo account (default alice@example.com / lumox-demo)\n"
           "  --node-port N       a subscription node at 127.0.0.1:N (repeatable, in order)\n"
           "  --node NAME=HOST:PORT  a subscription node with its own name (repeatable)\n"
           "                      without either, every node points at the panel's own port\n"
           "  --fail-subscribe    answer subscription downloads with 404, 500 or an empty body\n"
           "  --date-offset S     shift the Date header of every answer by S seconds\n"
           "  --expired-at T      the account's expiry (default: one year after start; 0: unusable)\n"
           "  --never-expires     the account never expires (expired_at null)\n"
           "  --no-plan           the account has no plan\n"
           "  --banned            the account is banned\n"
           "  --app-name NAME     the site's name, which names the subscription's main group (default XBoard)\n"
           "  --currency CODE, --currency-symbol TEXT  the money of user/comm/config (default CNY, ¥)\n"
           "  --no-app-url        guest/comm/config answers app_url null\n";
}

}  // namespace lumox::standin

#pragma once

#include "platform/vocabulary/ports.hpp"

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace lumox {

// The rule that always stands first: UDP to port 443 (QUIC) is refused, so
// browsers fall back to TCP, which the proxy carries.
inline constexpr std::string_view ensuredRejectQuicRule = "AND,((NETWORK,UDP),(DST-PORT,443)),REJECT";

// The TUN and DNS block appended when TUN mode is on.
inline constexpr std::string_view tunAndDnsBlock =
    "tun:\n"
    "  enable: true\n"
    "  stack: system\n"
    "  auto-route: true\n"
    "  auto-detect-interface: true\n"
    "  dns-hijack:\n"
    "    - any:53\n"
    "dns:\n"
    "  enable: true\n"
    "  enhanced-mode: fake-ip\n"
    "  fake-ip-range: 198.18.0.1/16\n"
    "  nameserver:\n"
    "    - 223.5.5.5\n"
    "    - 119.29.29.29\n";

// The top-level blocks a subscription never decides: TUN and DNS (set by
// the application's TUN mode), and every further listener or controller
// (the application's own listen on loopback only).
inline constexpr std::array<std::string_view, 10> subscriptionOnlyBlocks = {
    "tun", "dns", "external-controller-unix", "external-controller-pipe", "external-controller-tls",
    "external-ui", "listeners", "tunnels", "redir-port", "tproxy-port"};

// Drops every top-level block whose key is in `names`, with its indented
// lines, and every top-level merge ("<<") or complex ("?") key with its
// block. Keys are compared as a YAML parser reads them: after a leading
// byte-order mark, without quotes and without white space before the colon.
std::string removeTopLevelYamlBlocks(std::string_view text, std::span<const std::string_view> names);
inline std::string removeTopLevelYamlBlocks(std::string_view text, std::initializer_list<std::string_view> names) {
    return removeTopLevelYamlBlocks(text, std::span<const std::string_view>(names.begin(), names.size()));
}

// Drops every top-level key the application decides itself (listening
// ports, controller and its secret, LAN access, geo updates, mode, IPv6),
// with the indented lines of its value, as removeTopLevelYamlBlocks does.
// Keys of the same names deeper down (a proxy's port) stay.
std::string removeForcedKeyLines(std::string_view text);

// Puts `rule` first in the rule list, exactly once.
std::string ensureRule(std::string_view rule, std::string_view text);

// The application's own settings appended after the subscription's body;
// the controller secret (when not empty) follows the controller's address.
std::string runtimeSettingsTail(std::string_view mode, bool tun, const RuntimePorts& ports = {},
                                std::string_view controllerSecret = {});

}  // namespace lumox

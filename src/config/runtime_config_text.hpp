#pragma once

#include "config/process_constants.hpp"

#include <initializer_list>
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

// Drops every top-level block whose key is in `names`, with its indented lines.
std::string removeTopLevelYamlBlocks(std::string_view text, std::initializer_list<std::string_view> names);

// Drops every line, at any depth, that sets a key the application decides
// itself (listening ports, controller and its secret, LAN access, geo
// updates, mode, IPv6).
std::string removeForcedKeyLines(std::string_view text);

// Puts `rule` first in the rule list, exactly once.
std::string ensureRule(std::string_view rule, std::string_view text);

// The application's own settings appended after the subscription's body;
// the controller secret (when not empty) follows the controller's address.
std::string runtimeSettingsTail(std::string_view mode, bool tun, const RuntimePorts& ports = {},
                                std::string_view controllerSecret = {});

}  // namespace lumox

#pragma once

#include <string>
#include <string_view>

namespace lumox {

// The subscription text made safe to build the runtime configuration from.
// A line processor, not a YAML parser: it cuts the text at every line-break
// character and joins the lines it keeps with line feeds. Within the top-level
// "proxies" and "proxy-groups" blocks it changes only one-line flow maps
// (lines whose trimmed text begins with "- {") and group member lists:
// - a proxy or group whose name is hidden (isHiddenProxyChoice) is dropped;
// - a proxy gets a client fingerprint where the core needs one
//   (normalizeFlowProxyLine);
// - a group's inline member list loses its hidden names (filterFlowProxyList).
// A group written in block form loses the hidden names of its member list,
// inline ("proxies: [...]") or one "- name" line each, so that no group names
// an entry that was dropped. Every other line is written byte for byte as read.
std::string sanitizeSubscriptionYaml(std::string_view text);

// A "proxies" flow-map line with " client-fingerprint: chrome" added before its
// last "}" when it is a VLESS proxy with TLS and REALITY options, or an AnyTLS
// proxy, and has no fingerprint yet; otherwise the line unchanged.
std::string normalizeFlowProxyLine(std::string_view line);

// A "proxy-groups" flow-map line with the hidden names removed from its first
// inline "proxies: [...]" list. The kept members are written trimmed, as read,
// with ", " between them. When no member would remain and the group has no
// "use:" key, which the core refuses as a group without members, the list
// keeps the DIRECT and REJECT entries it held, in their order, or DIRECT alone.
std::string filterFlowProxyList(std::string_view line);

}  // namespace lumox

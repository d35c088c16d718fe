#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumox {

// True when a proxy or group name is one of the pseudo-entries that
// subscriptions put among their nodes (automatic-choice and fallback groups,
// the built-in DIRECT and REJECT policies, remaining-traffic, reset and expiry
// notices), which the user must never be offered. The name is trimmed of white
// space and line breaks and compared case-sensitively in NFC, so canonically
// equivalent spellings match.
bool isHiddenProxyChoice(std::string_view name);

// The names that are not hidden, in their order.
std::vector<std::string> filteredProxyChoices(std::span<const std::string> names);

}  // namespace lumox

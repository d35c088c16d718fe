#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumox {

// Reads the top level of a runtime configuration with a YAML parser, as the
// core reads it (escapes resolved, quotes removed), and says why the core
// must not be given it; nothing when it may. `ownSettings` is the text the
// builder appended itself (runtimeSettingsTail). The configuration must be
// one document holding one block mapping; no top-level key may appear twice;
// each key of `ownSettings` appears with exactly the value written there; and
// no other key may set what only the application decides (listeners, the
// controller and its UI, authentication, TUN, DNS, traffic redirection).
// Keys the core does not know are allowed. Nested values are read only where
// they can change the top level: a fault inside one (a bracket left open
// within a proxy, say) is the core's to report when it starts.
std::optional<std::string> checkRuntimeConfigTopLevel(std::string_view yaml, std::string_view ownSettings);

}  // namespace lumox

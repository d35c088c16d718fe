#pragma once

#include "standin_core/connection_registry.hpp"
#include "standin_core/stop_signal.hpp"

#include <chrono>
#include <string>

namespace lumox::standin {

// What the code serving an inbound connection needs from the core.
struct InboundContext {
    ConnectionRegistry& registry;
    const StopSignal& stop;
    std::string inboundName;  // "DEFAULT-HTTP", "DEFAULT-SOCKS", "DEFAULT-MIXED"
};

// How long dialling a destination may take, as the core's default TCP timeout.
inline constexpr std::chrono::seconds destinationDialLimit{5};

}  // namespace lumox::standin

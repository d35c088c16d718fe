#pragma once

#include "standin_core/inbound_context.hpp"

#include <cstdint>
#include <string>

namespace lumox::standin {

// Connects the connection's remote side straight to host:port (the stand-in
// never uses an upstream proxy) and tracks it under type ("HTTP", "HTTPS",
// "Socks5"). False when the destination cannot be reached.
bool connectDirect(Connection& connection, const std::string& host, std::uint16_t port, const std::string& type,
                   const InboundContext& context);

// Splits "host:port" or "[v6]:port"; false when there is no valid port.
bool splitHostPort(const std::string& authority, std::string& host, std::uint16_t& port);

}  // namespace lumox::standin

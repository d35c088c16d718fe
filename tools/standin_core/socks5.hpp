#pragma once

#include "standin_core/inbound_context.hpp"
#include "standin_core/session_reader.hpp"

#include <memory>

namespace lumox::standin {

// Serves one SOCKS5 connection (no authentication, CONNECT only), directly to
// the requested destination.
void serveSocks5(const std::shared_ptr<Connection>& connection, SessionReader& reader, const InboundContext& context);

}  // namespace lumox::standin

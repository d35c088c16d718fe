#pragma once

#include "standin_core/inbound_context.hpp"
#include "standin_core/session_reader.hpp"

#include <memory>

namespace lumox::standin {

// Serves one HTTP proxy request on an accepted connection, directly to its
// destination: CONNECT is answered "200 Connection established" and then
// tunnelled; a request with an absolute http:// URL is sent on in origin form
// with "Connection: close", and the exchange relayed.
void serveHttpProxy(const std::shared_ptr<Connection>& connection, SessionReader& reader,
                    const InboundContext& context);

}  // namespace lumox::standin

#pragma once

#include <string>

namespace lumox {

// A subscription address as the panel's client subscription endpoint: a
// short link "/s/<token>" becomes the fallback service address's
// "/api/v1/client/subscribe?token=<token>", the application configuration
// paths become "/client/subscribe", and such an address gains the format
// flag "flag=clash.meta" unless it carries it already (in any case).
std::string rewriteSubscribeUrl(const std::string& address);

}  // namespace lumox

/*
 * Builds one connection and lends it by reference to each resource client, which is why
 * `connection_` must stay declared before them.
 */
#include "runtime/controller/controller_client.hpp"

namespace lumox {

ControllerClient::ControllerClient(std::string baseURL, const ControllerSecret& secret, DiagnosticLog& log,
                                   HttpSession& session)
    : connection_(std::move(baseURL), secret, session),
      version_(connection_),
      proxies_(connection_),
      configs_(connection_),
      connections_(connection_, log),
      traffic_(connection_) {}

}  // namespace lumox

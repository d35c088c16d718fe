#include "support/relay_peer.hpp"

namespace lumox::testing {

std::vector<std::string> RelayPeer::Seen::values(const std::string& name) const {
    std::vector<std::string> found;
    for (auto [it, end] = headers.equal_range(name); it != end; ++it) found.push_back(it->second);
    return found;
}

RelayPeer::RelayPeer() {
    http.server.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(mutex_);
        seen_.push_back({request.method, request.target, request.body, request.headers});
    });
}

std::vector<RelayPeer::Seen> RelayPeer::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

}  // namespace lumox::testing

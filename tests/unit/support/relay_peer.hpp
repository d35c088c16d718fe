#pragma once

#include "support/fake_http_server.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace lumox::testing {

// A server for relay tests that records every request with all its header
// fields before the answer is written, so that a test holding the relay's
// answer also holds the peer's record of the request.
class RelayPeer {
public:
    struct Seen {
        std::string method;
        std::string path;  // as sent, query included
        std::string body;
        httplib::Headers headers;

        // Every value of a header field (names compared without case).
        std::vector<std::string> values(const std::string& name) const;
    };

    RelayPeer();

    void start() { http.start(); }
    int port() const { return http.port(); }
    std::string base() const { return http.base(); }
    httplib::Server& server() { return http.server; }
    std::vector<Seen> seen() const;

private:
    FakeHttpServer http;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

}  // namespace lumox::testing

#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumox::testing {

// An in-process HTTP server on a free loopback port for tests that need a
// peer. Handlers are registered on `server` before start(); every request is
// recorded as "METHOD path?query" with its body.
class FakeHttpServer {
public:
    struct Recorded {
        std::string method;
        std::string target;
        std::string body;
        std::string authorization;
    };

    FakeHttpServer();
    ~FakeHttpServer();

    void start();
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Recorded> requests() const;

    httplib::Server server;

private:
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Recorded> requests_;
};

// A port nothing listens on (bound once, then released).
int unusedPort();

}  // namespace lumox::testing

#pragma once

#include "standin_core/core_runtime.hpp"

#include <httplib.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumox::standin {

// What GET /version reports as the version: a release number and, plainly,
// that this is the stand-in (the client tells the user so). mihomo
// hub/route/server.go version answers C.Version (constant/version.go), which a
// release build sets with -ldflags (Makefile, GOBUILD).
inline constexpr std::string_view standinVersion = "v1.19.3 (Lumox stand-in)";

// The REST controller: the core's routes with its answers, status codes,
// error bodies and secret check (mihomo hub/route/server.go router and
// authentication and traffic, hub/route/proxies.go proxyRouter,
// hub/route/configs.go configRouter, hub/route/connections.go connectionRouter).
class Controller {
public:
    explicit Controller(CoreRuntime& runtime);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Starts serving on "host:port" (an empty host means every address);
    // false with the reason when the address cannot be bound.
    bool start(const std::string& address, std::string& error);

private:
    struct Request {
        const httplib::Request& http;
        const std::vector<std::string>& segments;
    };
    using Handler = void (Controller::*)(const Request&, httplib::Response&);

    void dispatch(const httplib::Request& request, httplib::Response& response);
    bool authorized(const httplib::Request& request) const;

    void hello(const Request&, httplib::Response&);
    void version(const Request&, httplib::Response&);
    void getProxies(const Request&, httplib::Response&);
    void getProxy(const Request&, httplib::Response&);
    void selectProxy(const Request&, httplib::Response&);
    void unfixProxy(const Request&, httplib::Response&);
    void proxyDelay(const Request&, httplib::Response&);
    void getConfigs(const Request&, httplib::Response&);
    void putConfigs(const Request&, httplib::Response&);
    void patchConfigs(const Request&, httplib::Response&);
    void getConnections(const Request&, httplib::Response&);
    void closeConnections(const Request&, httplib::Response&);
    void closeConnection(const Request&, httplib::Response&);
    void traffic(const Request&, httplib::Response&);

    CoreRuntime& runtime_;
    httplib::Server server_;
    std::thread thread_;
};

}  // namespace lumox::standin

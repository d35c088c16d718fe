#pragma once

#include "platform/text/json_writer.hpp"
#include "support/fake_http_server.hpp"

#include <mutex>
#include <string>

namespace lumox::testing {

// A controller that answers like the real core for the calls the client
// makes: /proxies with sorted keys and a GLOBAL selector over every group,
// selection with the core's 404/400 answers, a configurable delay answer.
class FakeCoreController {
public:
    // `groups` maps a selector group to its members; every member that is not
    // a group becomes a node.
    explicit FakeCoreController(const std::map<std::string, std::vector<std::string>>& groups);

    void start() { http.start(); }
    int port() const { return http.port(); }
    std::string now(const std::string& group) const;
    void setDelayAnswer(int status, const std::string& body);
    void setConfigPatchAnswer(int status, const std::string& body);
    // The answer to PUT /configs (a reload); 204 until set.
    void setReloadAnswer(int status, const std::string& body);
    std::vector<FakeHttpServer::Recorded> requests() const { return http.requests(); }

    FakeHttpServer http;

private:
    mutable std::mutex mutex_;
    Json proxies_;
    int delayStatus_ = 200;
    std::string delayBody_ = R"({"delay":85})";
    int patchStatus_ = 204;
    std::string patchBody_;
    int reloadStatus_ = 204;
    std::string reloadBody_;
};

}  // namespace lumox::testing

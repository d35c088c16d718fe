#include "support/fake_http_server.hpp"

#include "support/standin_net.hpp"


namespace lumox::testing {

FakeHttpServer::FakeHttpServer() {
    // One request per connection, so stopping never waits for an idle
    // keep-alive connection of the client's pool.
    server.set_keep_alive_max_count(1);
    // Recorded before the answer is written (a logger would run after it, so
    // a client could see the answer before the request is on record).
    server.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::string target = request.path;
        if (!request.params.empty()) {
            std::string query;
            for (const auto& [key, value] : request.params) query += (query.empty() ? "" : "&") + key + "=" + value;
            target += "?" + query;
        }
        std::lock_guard lock(mutex_);
        requests_.push_back({request.method, target, request.body, request.get_header_value("Authorization")});
    });
}

FakeHttpServer::~FakeHttpServer() {
    server.stop();
    if (thread_.joinable()) thread_.join();
}

void FakeHttpServer::start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<FakeHttpServer::Recorded> FakeHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int unusedPort() {
    return freeLoopbackPorts(1).front();
}

}  // namespace lumox::testing

#include "support/fake_core_controller.hpp"

#include "platform/vocabulary/ports.hpp"

#include <algorithm>

namespace lumox::testing {

FakeCoreController::FakeCoreController(const std::map<std::string, std::vector<std::string>>& groups) {
    proxies_ = Json::object();
    Json globalAll = Json::array({"DIRECT", "REJECT"});
    for (const auto& [group, members] : groups) {
        proxies_[group] = Json{{"name", group}, {"type", "Selector"}, {"all", members}, {"now", members.front()}};
        globalAll.push_back(group);
        for (const auto& member : members) {
            if (groups.contains(member) || proxies_.contains(member)) continue;
            proxies_[member] = Json{{"name", member}, {"type", member == "DIRECT" ? "Direct" : "Shadowsocks"}};
        }
    }
    for (const auto& [name, entry] : proxies_.items())
        if (!groups.contains(name) && name != "DIRECT" && name != "REJECT") globalAll.push_back(name);
    proxies_["GLOBAL"] = Json{{"name", "GLOBAL"}, {"type", "Selector"}, {"all", globalAll}, {"now", "DIRECT"}};

    http.server.Get("/", [](const auto&, auto& response) { response.set_content("{\"hello\":\"mihomo\"}\n", "application/json"); });
    http.server.Get("/version", [](const auto&, auto& response) {
        response.set_content("{\"meta\":true,\"version\":\"v1.19.2\"}\n", "application/json");
    });
    http.server.Get("/proxies", [this](const auto&, auto& response) {
        std::lock_guard lock(mutex_);
        response.set_content(Json{{"proxies", proxies_}}.dump() + "\n", "application/json");
    });
    http.server.Put(R"(/proxies/([^/]+))", [this](const httplib::Request& request, auto& response) {
        std::lock_guard lock(mutex_);
        const std::string group = request.matches[1];
        const Json body = Json::parse(request.body, nullptr, false);
        if (!proxies_.contains(group)) {
            response.status = 404;
            response.set_content(R"({"message":"Resource not found"})" "\n", "application/json");
            return;
        }
        const auto& all = proxies_[group]["all"];
        const std::string name = body.is_object() ? body.value("name", "") : "";
        if (std::find(all.begin(), all.end(), name) == all.end()) {
            response.status = 400;
            response.set_content(R"({"message":"Selector update error: proxy not exist"})" "\n", "application/json");
            return;
        }
        proxies_[group]["now"] = name;
        response.status = 204;
    });
    http.server.Get(R"(/proxies/([^/]+)/delay)", [this](const auto&, auto& response) {
        std::lock_guard lock(mutex_);
        response.status = delayStatus_;
        response.set_content(delayBody_, "application/json");
    });
    http.server.Delete("/connections", [](const auto&, auto& response) { response.status = 204; });
    // A core that has applied its configuration listens on the default ports.
    http.server.Get("/configs", [](const auto&, auto& response) {
        response.set_content(Json{{"port", httpProxyPort}, {"socks-port", socksProxyPort}}.dump() + "\n", "application/json");
    });
    http.server.Put("/configs", [this](const auto&, auto& response) {
        std::lock_guard lock(mutex_);
        response.status = reloadStatus_;
        if (!reloadBody_.empty()) response.set_content(reloadBody_, "application/json");
    });
    http.server.Patch("/configs", [this](const auto&, auto& response) {
        std::lock_guard lock(mutex_);
        response.status = patchStatus_;
        if (!patchBody_.empty()) response.set_content(patchBody_, "application/json");
    });
}

std::string FakeCoreController::now(const std::string& group) const {
    std::lock_guard lock(mutex_);
    return proxies_.contains(group) ? proxies_[group]["now"].get<std::string>() : std::string();
}

void FakeCoreController::setConfigPatchAnswer(int status, const std::string& body) {
    std::lock_guard lock(mutex_);
    patchStatus_ = status;
    patchBody_ = body;
}

void FakeCoreController::setDelayAnswer(int status, const std::string& body) {
    std::lock_guard lock(mutex_);
    delayStatus_ = status;
    delayBody_ = body;
}

void FakeCoreController::setReloadAnswer(int status, const std::string& body) {
    std::lock_guard lock(mutex_);
    reloadStatus_ = status;
    reloadBody_ = body;
}

}  // namespace lumox::testing

/*
 * Maps reading, changing and reloading the core's settings onto three methods of one path. A
 * refusal such as 400 still arrives as a ControllerReply, so callers must check its status.
 */
#include "runtime/controller/configs_client.hpp"

namespace lumox {

ConfigsClient::ConfigsClient(const ControllerConnection& connection) : connection_(connection) {}

void ConfigsClient::get(std::function<void(ControllerResult)> completion) const {
    connection_.httpJSON("GET", "/configs", std::nullopt, std::move(completion));
}

void ConfigsClient::patch(const Json& settings, std::function<void(ControllerResult)> completion) const {
    connection_.httpJSON("PATCH", "/configs", settings, std::move(completion));
}

void ConfigsClient::reload(std::function<void(ControllerResult)> completion) const {
    connection_.httpJSON("PUT", "/configs?force=true", Json::object(), std::move(completion));
}

}  // namespace lumox

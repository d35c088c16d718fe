/*
 * Asks the controller for its configuration and picks the two proxy ports out of the reply,
 * handing them to the completion.
 */
#include "runtime/core_listen_ports.hpp"

namespace lumox {

namespace {

int portField(const Json& body, const char* name) {
    const auto field = body.find(name);
    return field != body.end() && field->is_number_integer() ? field->get<int>() : 0;
}

}  // namespace

void readCoreListenPorts(ControllerClient& controller, std::function<void(std::optional<CoreListenPorts>)> completion) {
    controller.configs().get([completion = std::move(completion)](const ControllerResult& result) {
        const Json* body = controllerError(result) ? nullptr : replyBody(result);
        // A controller error, an absent body and a body that is not an object all end as nullopt.
        if (!body || !body->is_object()) {
            completion(std::nullopt);
            return;
        }
        completion(CoreListenPorts{portField(*body, "port"), portField(*body, "socks-port")});
    });
}

}  // namespace lumox

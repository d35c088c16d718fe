/*
 * Reduces the core's configuration reply to one optional boolean: a failed request, a missing
 * "tun" object and an "enable" that is not a boolean each log a line and complete with nullopt, so
 * false always comes from the core itself.
 */
#include "runtime/core_tun_state.hpp"

namespace lumox {

void readCoreTunEnabled(ControllerClient& controller, DiagnosticLog& log,
                        std::function<void(std::optional<bool>)> completion) {
    // The log is captured by reference and must outlive the request.
    controller.configs().get([&log, completion = std::move(completion)](const ControllerResult& result) {
        if (const auto error = controllerError(result)) {
            log.append("native.tun.state.error: " + error->description);
            completion(std::nullopt);
            return;
        }
        // The body is dereferenced only after the error check above has returned.
        const Json& body = *replyBody(result);
        const Json* tun = body.is_object() && body.contains("tun") ? &body["tun"] : nullptr;
        const Json* enable =
            tun && tun->is_object() && tun->contains("enable") ? &(*tun)["enable"] : nullptr;
        if (!enable || !enable->is_boolean()) {
            log.append("native.tun.state.error: no tun.enable in the core's settings");
            completion(std::nullopt);
            return;
        }
        completion(enable->get<bool>());
    });
}

}  // namespace lumox

#include "bridge/commands/core_commands.hpp"

namespace lumox {
namespace {

// The stand-in's version text ends so (tools/standin_core/controller.hpp).
constexpr std::string_view standinMark = "(Lumox stand-in)";

std::string versionText(const ControllerResult& result) {
    if (controllerError(result)) return "";
    const Json* body = replyBody(result);
    if (!body || !body->is_object()) return "";
    const auto version = body->find("version");
    return version != body->end() && version->is_string() ? version->get<std::string>() : "";
}

}  // namespace

std::string coreKindOfVersion(const ControllerResult& result) {
    const std::string version = versionText(result);
    if (version.empty()) return "none";
    return version.find(standinMark) != std::string::npos ? "standin" : "mihomo";
}

void readCoreInfo(ControllerClient& controller, std::function<void(Json)> done) {
    controller.version().version([done = std::move(done)](const ControllerResult& result) {
        done(Json{{"kind", coreKindOfVersion(result)}, {"version", versionText(result)}});
    });
}

void registerCoreCommands(CommandTable& table, ControllerClient& controller) {
    table.add("getCoreInfo", [&controller](const Json&, Resolve resolve, Reject) {
        readCoreInfo(controller, [resolve = std::move(resolve)](Json info) { resolve(info); });
    });
}

}  // namespace lumox

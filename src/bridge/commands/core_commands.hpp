#pragma once

#include "bridge/command_table.hpp"
#include "runtime/controller/controller_client.hpp"

namespace lumox {

// What a core's GET /version answer says it is: "standin" for the build
// tree's stand-in (which forwards everything directly, so nothing is
// protected), "mihomo" for any other core that answers with a version, and
// "none" without such an answer.
std::string coreKindOfVersion(const ControllerResult& result);

// {"kind": …, "version": …} of the running core, as getCoreInfo answers.
void readCoreInfo(ControllerClient& controller, std::function<void(Json)> done);

// getCoreInfo: {"kind": <coreKindOfVersion>, "version": <the core's text or "">},
// asked of the running core; it never starts one.
void registerCoreCommands(CommandTable& table, ControllerClient& controller);

}  // namespace lumox

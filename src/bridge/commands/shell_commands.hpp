#pragma once

#include "bridge/command_table.hpp"
#include "bridge/shell_events.hpp"

#include <functional>
#include <string>

namespace lumox {

struct ShellCommandParts {
    std::function<void(std::string)> setLanguage;
    std::function<void(PagePlan)> setPlan;
};

// What the page tells the native side about itself for the tray and the
// notifications:
// - setLanguage ["zh" | "zhHant" | "en" | "ja" | "ko"]: the interface language;
//   true, or false for any other value (which changes nothing);
// - reportPlan [{planId, expiredAt}]: the plan as the panel's user answers
//   give it (Xboard: `expired_at` in seconds, null for a plan without end;
//   `plan_id` null without a plan); true.
void registerShellCommands(CommandTable& table, ShellCommandParts parts);

// The plan a reportPlan argument describes.
PagePlan pagePlanFromArgs(const Json& args);

}  // namespace lumox

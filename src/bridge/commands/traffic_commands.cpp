/*
 * Writes a traffic reading as a script that raises an event in the page, and lets the page tell
 * the meter whether it is watching.
 */
#include "bridge/commands/traffic_commands.hpp"

#include "bridge/commands/command_support.hpp"
#include "bridge/literals.hpp"

namespace lumox {

std::string trafficEventScript(const TrafficReading& reading) {
    const Json detail = {{"up", reading.up},
                         {"down", reading.down},
                         {"sessionUp", reading.session.up},
                         {"sessionDown", reading.session.down}};
    // jsonLiteral turns a bare 0 or 1 into false or true, but detail is an object and goes whole
    // to writeJsonText.
    return "window.dispatchEvent(new CustomEvent(\"lumox-traffic\",{detail:" + jsonLiteral(detail) + "}))";
}

void registerTrafficCommands(CommandTable& table, TrafficMeter& meter) {
    table.add("watchTraffic", [&meter](const Json& args, Resolve resolve, Reject) {
        meter.setPageWatching(boolArg(firstArgument(args)));
        resolve(true);
    });
}

}  // namespace lumox

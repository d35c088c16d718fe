#include "bridge/commands/delay_commands.hpp"

#include "bridge/commands/command_support.hpp"

#include <set>

namespace lumox {

std::vector<std::string> delayTestNames(const Json& args) {
    std::vector<std::string> names;
    const Json* first = firstArgument(args);
    if (!first) return names;
    std::set<std::string, std::less<>> seen;
    const auto add = [&](const Json& value) {
        if (!value.is_string()) return;
        const auto& name = value.get_ref<const std::string&>();
        if (!name.empty() && seen.insert(name).second) names.push_back(name);
    };
    if (first->is_array()) {
        for (const Json& value : *first) add(value);
    } else {
        add(*first);
    }
    return names;
}

Json delayTestEntry(const NodeLatency& latency) {
    const DelayReading& reading = latency.reading;
    if (reading.works()) return Json{{"name", latency.name}, {"delay", reading.delay}};
    return Json{{"name", latency.name}, {"delay", 0}, {"failure", reading.timedOut() ? "timeout" : "error"}};
}

void registerDelayCommands(CommandTable& table, DelayCommandParts parts) {
    table.add("testDelay", [parts](const Json& args, Resolve resolve, Reject reject) {
        parts.supervisor.ensureMihomoRunning([parts, names = delayTestNames(args), resolve = std::move(resolve),
                                              reject = std::move(reject)](bool running) mutable {
            if (!running) {
                reject(BridgeError::mihomoNotRunning());
                return;
            }
            parts.latency.measure(std::move(names), [resolve](std::vector<NodeLatency> results) {
                Json answer = Json::array();
                for (const auto& result : results) answer.push_back(delayTestEntry(result));
                resolve(answer);
            });
        });
    });
}

}  // namespace lumox

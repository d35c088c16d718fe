#include "bench_host_tools.hpp"

#include "bench_net.hpp"
#include "support/answer_scripts.hpp"

#include <fstream>
#include <string>

namespace {

// The stand-in panel's demo account.
constexpr const char* demoSubscriptionToken = "7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a";

}  // namespace

std::filesystem::path makeGsettingsOnlyTools(const std::filesystem::path& folder) {
    const std::filesystem::path tools = folder / "tools";
    std::filesystem::create_directories(tools);
    const std::filesystem::path gsettings = tools / "gsettings";
    std::ofstream(gsettings) << "#!/bin/sh\n"
                                "if [ \"$1\" = list-schemas ]; then printf 'org.gnome.system.proxy\\n'; fi\n"
                                "exit 0\n";
    std::filesystem::permissions(gsettings, std::filesystem::perms::owner_all);
    return tools;
}

std::optional<int> busyFixedPort() {
    for (const int port : {33210, 33211, 33212})
        if (loopbackPortAnswers(port)) return port;
    return std::nullopt;
}

bool loadDemoSubscription(lumox::testing::HeadlessProcess& host, const lumox::testing::StandinPanelProcess& panel) {
    using lumox::testing::resolved;
    const std::string subscribeURL =
        panel.url("/api/v1/client/subscribe?token=" + std::string(demoSubscriptionToken) + "&flag=clash.meta");
    return host.call("u", "updateConfig", lumox::Json::array({subscribeURL})) == resolved("u", "true") &&
           host.call("p", "setProxy", lumox::Json::array({"XBoard", "HK 01"})) == resolved("p", "true");
}

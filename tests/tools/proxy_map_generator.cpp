#include "proxy_map_generator.hpp"

#include <nlohmann/json.hpp>

namespace lumox::testing {

std::string generatedProxiesReply(int nodes, int groups, bool withNotices) {
    using Json = nlohmann::json;
    Json proxies = Json::object();
    Json members = Json::array();
    const auto history = [](int i) {
        return Json::array({Json{{"time", "2026-12-18T10:00:00.000000001+08:00"}, {"delay", 40 + i % 300}}});
    };
    if (withNotices) {
        for (const char* notice : {"剩余流量：128.5 GB", "套餐到期：2027-01-31"}) {
            proxies[notice] = Json{{"name", notice}, {"type", "Shadowsocks"}, {"udp", true}, {"history", Json::array()}};
            members.push_back(notice);
        }
    }
    for (int i = 0; i < nodes; ++i) {
        const std::string name = "🇭🇰 香港 " + std::to_string(i) + (i % 7 == 0 ? " \"IPLC\"/x2" : "");
        proxies[name] = Json{{"name", name}, {"type", i % 3 == 0 ? "Vless" : "Trojan"}, {"udp", i % 2 == 0},
                             {"history", history(i)}, {"alive", true}, {"extra", Json::object()}, {"tfo", false},
                             {"xudp", i % 5 == 0}, {"id", ""}, {"dialer-proxy", ""}, {"interface", ""}, {"mptcp", false},
                             {"routing-mark", 0}, {"smux", false}, {"uot", false}};
        members.push_back(name);
    }
    Json all = members;
    all.insert(all.begin(), "自动选择");
    Json groupNames = Json::array();
    for (int g = 0; g < groups; ++g) {
        const std::string name = g == 0 ? "Lumox" : "Group " + std::to_string(g);
        proxies[name] = Json{{"name", name}, {"type", "Selector"}, {"all", all}, {"now", withNotices ? "自动选择" : members[0]},
                             {"history", Json::array()}, {"hidden", false}, {"icon", ""}, {"udp", true}};
        groupNames.push_back(name);
    }
    proxies["自动选择"] = Json{{"name", "自动选择"}, {"type", "URLTest"}, {"all", members}, {"now", members.back()},
                           {"history", history(0)}, {"testUrl", "https://www.gstatic.com/generate_204"}, {"expectedStatus", "*"}};
    proxies["GLOBAL"] = Json{{"name", "GLOBAL"}, {"type", "Selector"}, {"all", groupNames}, {"now", groupNames[0]}};
    proxies["DIRECT"] = Json{{"name", "DIRECT"}, {"type", "Direct"}, {"udp", true}, {"history", Json::array()}};
    proxies["REJECT"] = Json{{"name", "REJECT"}, {"type", "Reject"}, {"udp", true}, {"history", Json::array()}};
    return Json{{"proxies", proxies}}.dump();
}

}  // namespace lumox::testing

#include "subscription.hpp"

#include "panel_clock.hpp"
#include "proxy_entries.hpp"
#include "yaml_writer.hpp"

#include <cmath>
#include <cstdio>

namespace lumox::standin {
namespace {

using Json = nlohmann::ordered_json;

// The groups' url in Xboard resources/rules/default.clash.yaml.
constexpr const char* kProbeUrl = "http://www.gstatic.com/generate_204";

// The panel's traffic text: two decimals at most, trailing zeros dropped
// (Xboard app/Utils/Helper.php trafficConvert: round(..., 2) and PHP's float text).
std::string trafficText(std::int64_t bytes) {
    if (bytes < 0) return "0";
    constexpr double kb = 1024.0, mb = 1048576.0, gb = 1073741824.0;
    const auto value = static_cast<double>(bytes);
    double amount = value;
    const char* unit = "B";
    if (value > gb)
        amount = value / gb, unit = "GB";
    else if (value > mb)
        amount = value / mb, unit = "MB";
    else if (value > kb)
        amount = value / kb, unit = "KB";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", std::round(amount * 100.0) / 100.0);
    std::string number = text;
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
    return number + " " + unit;
}

// Xboard app/Http/Controllers/V1/Client/ClientController.php
// setSubscribeInfoToServers, as a site with show_info_to_server_enable on.
std::vector<std::string> infoNames(const Account& account, std::int64_t now) {
    std::vector<std::string> names;
    names.push_back("剩余流量：" + trafficText(account.transferEnable - account.upload - account.download));
    if (const auto days = resetDays(account, now); days && *days != 0)
        names.push_back("距离下次重置剩余：" + std::to_string(*days) + " 天");
    names.push_back("套餐到期：" + (account.expiredAt ? panelDate(*account.expiredAt) : std::string("长期有效")));
    return names;
}

// The general keys and dns section of Xboard resources/rules/default.clash.yaml
// as of commit 1452a96 ("Add DoH fallback servers"), with two of its four
// fallback servers; the current template lists more.
Json generalSettings() {
    Json config = Json::object();
    config["mixed-port"] = 7890;
    config["allow-lan"] = true;
    config["bind-address"] = "*";
    config["mode"] = "rule";
    config["log-level"] = "info";
    config["external-controller"] = "127.0.0.1:9090";
    Json dns = Json::object();
    dns["enable"] = true;
    dns["ipv6"] = false;
    dns["default-nameserver"] = Json::array({"223.5.5.5", "119.29.29.29"});
    dns["enhanced-mode"] = "fake-ip";
    dns["fake-ip-range"] = "198.18.0.1/16";
    dns["use-hosts"] = true;
    dns["nameserver"] = Json::array({"https://doh.pub/dns-query", "https://dns.alidns.com/dns-query"});
    dns["fallback"] = Json::array({"https://doh-pure.onedns.net/dns-query", "https://223.5.5.5/dns-query"});
    dns["fallback-filter"] = Json{{"geoip", true}, {"ipcidr", Json::array({"240.0.0.0/4", "0.0.0.0/32"})}};
    config["dns"] = dns;
    return config;
}

// A group of Xboard resources/rules/default.clash.yaml (at commit 1452a96: url-test
// interval 86400, fallback 7200) with the node names app/Protocols/ClashMeta.php
// handle appends to its proxies.
Json group(const char* name, const char* type, Json proxies, bool probes, int interval) {
    Json entry = Json::object();
    entry["name"] = name;
    entry["type"] = type;
    entry["proxies"] = std::move(proxies);
    if (probes) {
        entry["url"] = kProbeUrl;
        entry["interval"] = interval;
    }
    return entry;
}

// A short list in the manner of the rules of Xboard
// resources/rules/default.clash.yaml (most of them in it as of commit 1452a96;
// GEOIP,CN,DIRECT and MATCH last), behind the DOMAIN,<Host>,DIRECT rule that
// app/Protocols/ClashMeta.php buildRules puts first.
Json rules(const std::string& host, const std::string& proxy) {
    Json list = Json::array();
    if (!host.empty()) list.push_back("DOMAIN," + host + ",DIRECT");
    list.push_back("DOMAIN-SUFFIX,services.googleapis.cn," + proxy);
    list.push_back("DOMAIN,safebrowsing.urlsec.qq.com,DIRECT");
    list.push_back("DOMAIN-SUFFIX,apple.com,DIRECT");
    list.push_back("DOMAIN-SUFFIX,qq.com,DIRECT");
    list.push_back("DOMAIN-KEYWORD,baidu,DIRECT");
    list.push_back("DOMAIN-KEYWORD,google," + proxy);
    list.push_back("DOMAIN-SUFFIX,github.com," + proxy);
    list.push_back("DOMAIN-SUFFIX,youtube.com," + proxy);
    list.push_back("DOMAIN-SUFFIX,telegram.org," + proxy);
    list.push_back("DOMAIN-KEYWORD,admarvel,REJECT");
    list.push_back("DOMAIN-SUFFIX,doubleclick.net,REJECT");
    list.push_back("IP-CIDR,192.168.0.0/16,DIRECT,no-resolve");
    list.push_back("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve");
    list.push_back("GEOIP,CN,DIRECT");
    list.push_back("MATCH," + proxy);
    return list;
}

}  // namespace

// The days to a monthly reset, counted as Xboard app/Services/UserService.php
// getResetDay counts them (app/Services/TrafficResetService.php
// calculateNextResetTime gives the reset time).
std::optional<std::int64_t> resetDays(const Account& account, std::int64_t now) {
    if (account.planId == 0 || (account.expiredAt && *account.expiredAt <= now)) return std::nullopt;
    return daysUntil(nextMonthlyReset(now), now);
}

std::string clashMetaSubscription(const Account& account, const std::vector<PanelNode>& nodes, const std::string& host,
                                  const std::string& mainGroup, std::int64_t now) {
    // The panel copies its first server for the info entries; there is always one.
    // Xboard app/Protocols/ClashMeta.php handle, dumped as Yaml::dump($config, 2, 4).
    Json proxies = Json::array();
    Json names = Json::array();
    for (const std::string& name : infoNames(account, now)) {
        proxies.push_back(proxyEntry(nodes.front(), name, account.uuid));
        names.push_back(name);
    }
    for (const PanelNode& node : nodes) {
        proxies.push_back(proxyEntry(node, node.name, account.uuid));
        names.push_back(node.name);
    }
    Json mainMembers = Json::array({kAutoGroup, kFallbackGroup});
    mainMembers.insert(mainMembers.end(), names.begin(), names.end());

    Json config = generalSettings();
    config["proxies"] = proxies;
    config["proxy-groups"] = Json::array({group(mainGroup.c_str(), "select", mainMembers, false, 0),
                                          group(kAutoGroup, "url-test", names, true, 86400),
                                          group(kFallbackGroup, "fallback", names, true, 7200)});
    config["rules"] = rules(host, mainGroup);
    return dumpYaml(config, 2, 4);
}

// Xboard app/Protocols/ClashMeta.php handle: the subscription-userinfo header.
std::string subscriptionUserInfo(const Account& account) {
    return "upload=" + std::to_string(account.upload) + "; download=" + std::to_string(account.download) +
           "; total=" + std::to_string(account.transferEnable) + "; expire=" + (account.expiredAt ? std::to_string(*account.expiredAt) : std::string());
}

}  // namespace lumox::standin

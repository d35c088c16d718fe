#include "subscription_generator.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace lumox::fixtures {
namespace {

// splitmix64: a fixed sequence for a seed on every platform and compiler,
// unlike the standard library's distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    int between(int low, int high) { return low + static_cast<int>(below(static_cast<std::size_t>(high - low + 1))); }
    bool percent(std::size_t chance) { return below(100) < chance; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }
    std::string bytes(std::size_t count) {
        std::string out;
        while (out.size() < count) out.push_back(static_cast<char>(next() & 0xff));
        return out;
    }

private:
    std::uint64_t state_;
};

// --- Scalars as the panel's YAML dumper writes them --------------------------
// The rules of Symfony's Inline::dump and Escaper for the value forms this
// generator produces (names, hosts, keys, paths, rules): numeric texts and
// texts with indicator characters are single-quoted, or double-quoted when
// that is shorter because they hold a single quote; all else is plain.

bool isPhpNumeric(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == text.size();
}

bool needsSingleQuotes(std::string_view text) {
    static constexpr std::array<std::string_view, 10> reserved = {"null", "~",  "true", "false", "y",
                                                                  "n",    "yes", "no",  "on",    "off"};
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const std::string_view word : reserved)
        if (lower == word) return true;
    if (text.find_first_of(" \t\r\n\f\v'\":{}[],&*#?") != std::string_view::npos) return true;
    return std::string_view("-?|<>=!%@`").find(text.front()) != std::string_view::npos;
}

std::string singleQuoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    return out + "'";
}

std::string doubleQuoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

std::string scalar(std::string_view text) {
    if (text.empty()) return "''";
    if (isPhpNumeric(text)) return singleQuoted(text);
    if (!needsSingleQuotes(text)) return std::string(text);
    std::string single = singleQuoted(text);
    if (text.find('\'') == std::string_view::npos) return single;
    std::string quoted = doubleQuoted(text);
    return quoted.size() < single.size() ? quoted : single;
}

std::string scalar(int number) { return std::to_string(number); }

// A flow map of already dumped values, in the dumper's spacing.
using Fields = std::vector<std::pair<std::string, std::string>>;

std::string flowMap(const Fields& fields) {
    std::string out = "{ ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ", ";
        out += fields[i].first + ": " + fields[i].second;
    }
    return out + " }";
}

std::string flowSeq(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += items[i];
    }
    return out + "]";
}

// --- Random values in the forms the panel stores ------------------------------

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out.push_back(digits[(static_cast<unsigned char>(c) >> 4) & 0xf]);
        out.push_back(digits[static_cast<unsigned char>(c) & 0xf]);
    }
    return out;
}

std::string base64(std::string_view bytes, bool urlSafe) {
    const char* alphabet = urlSafe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                                   : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t word = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) word |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2) word |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(alphabet[(word >> 18) & 63]);
        out.push_back(alphabet[(word >> 12) & 63]);
        if (left > 1 || !urlSafe) out.push_back(left > 1 ? alphabet[(word >> 6) & 63] : '=');
        if (left > 2 || !urlSafe) out.push_back(left > 2 ? alphabet[word & 63] : '=');
    }
    return out;
}

std::string uuid(Random& random) {
    std::string bytes = random.bytes(16);
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    const std::string h = hex(bytes);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

// --- Nodes --------------------------------------------------------------------

struct Region {
    std::string_view flag;
    std::string_view name;
    std::string_view code;
    std::array<std::string_view, 2> cities;
};

constexpr std::array<Region, 12> regions = {{
    {"🇭🇰", "香港", "hk", {"九龙", "沙田"}},
    {"🇹🇼", "台湾", "tw", {"台北", "新北"}},
    {"🇯🇵", "日本", "jp", {"東京", "大阪"}},
    {"🇸🇬", "新加坡", "sg", {"狮城", "樟宜"}},
    {"🇺🇸", "美国", "us", {"洛杉矶", "圣何塞"}},
    {"🇰🇷", "한국", "kr", {"서울", "춘천"}},
    {"🇬🇧", "英国", "uk", {"伦敦", "曼彻斯特"}},
    {"🇩🇪", "德国", "de", {"法兰克福", "柏林"}},
    {"🇳🇱", "荷兰", "nl", {"阿姆斯特丹", "鹿特丹"}},
    {"🇦🇺", "澳大利亚", "au", {"悉尼", "墨尔本"}},
    {"🇨🇦", "加拿大", "ca", {"多伦多", "温哥华"}},
    {"🇹🇷", "土耳其", "tr", {"伊斯坦布尔", "安卡拉"}},
}};

// A node's name: flag, region and number, now and then with the extras that
// real panels put in names (a line tag, brackets, a comma, quotes, a rate).
std::string nodeName(Random& random, const Region& region, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    const std::string base = std::string(region.flag) + " " + std::string(region.name);
    switch (random.below(12)) {
    case 0: return base + std::string(random.pick(region.cities)) + " " + digits + " | IPLC";
    case 1: return "[专线] " + base + " " + digits;
    case 2: return base + " " + digits + ", 备用";
    case 3: return base + " \"Premium\" " + digits;
    case 4: return base + " " + digits + " 'Lite'";
    case 5: return base + " " + digits + " ×0.5";
    case 6: return base + " " + std::string(random.pick(region.cities)) + " " + digits;
    default: return base + " " + digits;
    }
}

constexpr std::array<std::string_view, 6> realityTargets = {"www.microsoft.com", "gateway.icloud.com", "www.apple.com",
                                                            "addons.mozilla.org", "www.lovelive-anime.jp", "dl.google.com"};

std::string serverAddress(Random& random, const Region& region, int number) {
    switch (random.below(5)) {
    case 0: return "203.0.113." + std::to_string(random.between(1, 254));
    case 1: return "198.51.100." + std::to_string(random.between(1, 254));
    case 2: return "2001:db8:" + hex(random.bytes(2)) + "::" + std::to_string(random.between(1, 99));
    default: return std::string(region.code) + std::to_string(number) + ".edge.lumox.example";
    }
}

// The fields of one node, in the order the panel's protocol builders set them.
Fields node(Random& random, const std::string& name, const Region& region, int number) {
    const std::string server = scalar(serverAddress(random, region, number));
    const std::string tlsHost = std::string(region.code) + std::to_string(number) + ".cdn.lumox.example";
    const int port = random.percent(60) ? 443 : random.between(10000, 60000);
    Fields f = {{"name", scalar(name)}};
    const auto common = [&](std::string_view type) {
        f.emplace_back("type", std::string(type));
        f.emplace_back("server", server);
        f.emplace_back("port", scalar(port));
    };
    const auto wsOpts = [&](std::string_view path) {
        f.emplace_back("network", "ws");
        f.emplace_back("ws-opts", flowMap({{"path", scalar(path)}, {"headers", flowMap({{"Host", tlsHost}})}}));
    };
    const std::size_t kind = random.below(100);
    if (kind < 30) {  // VLESS with REALITY and XTLS Vision
        common("vless");
        f.insert(f.end(), {{"uuid", uuid(random)}, {"alterId", "0"}, {"cipher", "auto"}, {"udp", "true"},
                           {"flow", "xtls-rprx-vision"}, {"encryption", "none"}, {"tls", "true"},
                           {"skip-cert-verify", "false"}, {"servername", std::string(random.pick(realityTargets))}});
        const std::string shortId = hex(random.bytes(random.percent(50) ? 4 : 8));
        f.emplace_back("reality-opts", flowMap({{"public-key", scalar(base64(random.bytes(32), true))},
                                                {"short-id", scalar(shortId)}}));
        if (random.percent(30)) f.emplace_back("client-fingerprint", "chrome");
        f.emplace_back("network", "tcp");
    } else if (kind < 38) {  // VLESS over TLS and WebSocket, no flow
        common("vless");
        f.insert(f.end(), {{"uuid", uuid(random)}, {"alterId", "0"}, {"cipher", "auto"}, {"udp", "true"},
                           {"flow", "null"}, {"encryption", "none"}, {"tls", "true"},
                           {"skip-cert-verify", "false"}, {"servername", tlsHost}});
        wsOpts("/vless");
    } else if (kind < 53) {
        f.insert(f.end(), {{"server", server}, {"port", scalar(port)}, {"sni", tlsHost},
                           {"up", scalar(random.between(1, 10) * 50)}, {"down", scalar(random.between(2, 20) * 50)},
                           {"skip-cert-verify", "false"}});
        if (random.percent(30)) {
            const int low = random.between(20, 40) * 1000;
            f.emplace_back("ports", scalar(std::to_string(low) + "-" + std::to_string(low + 10000)));
            f.emplace_back("hop-interval", "30");
        }
        f.insert(f.end(), {{"type", "hysteria2"}, {"password", uuid(random)}});
        if (random.percent(40))
            f.insert(f.end(), {{"obfs", "salamander"}, {"obfs-password", scalar(base64(random.bytes(12), false))}});
    } else if (kind < 63) {
        common("anytls");
        f.insert(f.end(), {{"password", scalar(base64(random.bytes(18), false))}, {"udp", "true"}, {"sni", tlsHost}});
        if (random.percent(20)) f.emplace_back("skip-cert-verify", "true");
    } else if (kind < 71) {
        common("tuic");
        const std::string id = uuid(random);
        f.insert(f.end(), {{"udp", "true"}, {"uuid", id}, {"password", id}, {"skip-cert-verify", "false"},
                           {"sni", tlsHost}, {"alpn", flowSeq({"h3"})}, {"congestion-controller", "bbr"},
                           {"udp-relay-mode", "native"}});
    } else if (kind < 86) {
        common("ss");
        if (random.percent(40)) {
            f.emplace_back("cipher", "2022-blake3-aes-128-gcm");
            f.emplace_back("password",
                           scalar(base64(random.bytes(16), false) + ":" + base64(random.bytes(16), false)));
        } else {
            f.emplace_back("cipher", random.percent(50) ? "aes-256-gcm" : "chacha20-ietf-poly1305");
            f.emplace_back("password", uuid(random));
        }
        f.emplace_back("udp", "true");
        if (random.percent(15)) {
            f.emplace_back("plugin", "obfs");
            f.emplace_back("plugin-opts", flowMap({{"mode", "http"}, {"host", "www.bing.com"}}));
        }
    } else if (kind < 95) {
        common("vmess");
        f.insert(f.end(), {{"uuid", uuid(random)}, {"alterId", "0"}, {"cipher", "auto"}, {"udp", "true"},
                           {"tls", "true"}, {"skip-cert-verify", "false"}, {"servername", tlsHost}});
        if (random.percent(70)) {
            wsOpts("/vmess");
        } else {
            f.emplace_back("network", "grpc");
            f.emplace_back("grpc-opts", flowMap({{"grpc-service-name", "grpc"}}));
        }
    } else {
        common("trojan");
        f.insert(f.end(), {{"password", uuid(random)}, {"udp", "true"}, {"skip-cert-verify", "false"},
                           {"sni", tlsHost}});
        if (random.percent(50))
            wsOpts("/trojan");
        else
            f.emplace_back("network", "tcp");
    }
    return f;
}

struct NodeList {
    std::vector<std::string> lines;  // the flow maps, notices first
    std::vector<std::string> names;  // dumped names, notices first
};

// The notices are copies of the first node under another name, put first,
// as the panel's subscription controller does before the protocol runs.
NodeList nodes(Random& random, std::size_t count) {
    std::array<int, regions.size()> numbers{};
    std::vector<Fields> all;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t r = random.below(regions.size());
        const int number = ++numbers[r];
        all.push_back(node(random, nodeName(random, regions[r], number), regions[r], number));
    }
    char traffic[32];
    std::snprintf(traffic, sizeof traffic, "%d.%02d GB", random.between(1, 499), random.between(0, 99));
    const std::array<std::string, 3> notices = {"剩余流量：" + std::string(traffic),
                                                "距离下次重置剩余：" + std::to_string(random.between(1, 30)) + " 天",
                                                "套餐到期：2026-0" + std::to_string(random.between(1, 9)) + "-1" +
                                                    std::to_string(random.between(0, 9))};
    NodeList list;
    for (const std::string& notice : notices) {
        Fields copy = all.front();
        copy.front().second = scalar(notice);
        list.lines.push_back(flowMap(copy));
        list.names.push_back(copy.front().second);
    }
    for (const Fields& fields : all) {
        list.lines.push_back(flowMap(fields));
        list.names.push_back(fields.front().second);
    }
    return list;
}

// --- Groups and rules ---------------------------------------------------------

constexpr std::string_view probeURL = "'http://www.gstatic.com/generate_204'";

struct Group {
    std::string name;  // as written in the template
    std::string_view type;
    std::vector<std::string> members;  // the template's own, before the nodes
    Fields after;                      // keys after the member list
};

std::string groupLine(const Group& group, const std::vector<std::string>& nodeNames) {
    std::vector<std::string> members;
    for (const std::string& member : group.members) members.push_back(scalar(member));
    members.insert(members.end(), nodeNames.begin(), nodeNames.end());
    Fields fields = {{"name", scalar(group.name)}, {"type", std::string(group.type)}, {"proxies", flowSeq(members)}};
    fields.insert(fields.end(), group.after.begin(), group.after.end());
    return flowMap(fields);
}

std::string domain(Random& random) {
    static constexpr std::array<std::string_view, 16> syllables = {"ka", "zu", "mi", "ro", "ten", "bo", "shi", "lan",
                                                                   "qi", "ver", "net", "po", "da", "xi", "mo", "ru"};
    static constexpr std::array<std::string_view, 7> tlds = {".com", ".net", ".org", ".io", ".cn", ".jp", ".co.uk"};
    std::string out;
    for (std::size_t i = 0, n = 2 + random.below(2); i < n; ++i) out += random.pick(syllables);
    return out + std::string(random.pick(tlds));
}

std::vector<std::string> ruleList(Random& random, std::size_t count, const std::vector<std::string_view>& targets) {
    std::vector<std::string> rules = {"DOMAIN,sub.lumox.example,DIRECT"};
    for (std::size_t i = 0; i < count; ++i) {
        const std::string target(targets[random.below(targets.size())]);
        const std::size_t kind = random.below(100);
        if (kind < 55)
            rules.push_back("DOMAIN-SUFFIX," + domain(random) + "," + target);
        else if (kind < 65)
            rules.push_back("DOMAIN-KEYWORD," + domain(random).substr(0, 5) + "," + target);
        else if (kind < 77)
            rules.push_back("DOMAIN,www." + domain(random) + "," + target);
        else if (kind < 97)
            rules.push_back("IP-CIDR," + std::to_string(random.between(1, 223)) + "." +
                            std::to_string(random.between(0, 255)) + ".0.0/" + std::to_string(random.between(12, 16)) +
                            "," + target + ",no-resolve");
        else
            rules.push_back("IP-CIDR6,2001:db8:" + hex(random.bytes(2)) + "::/48," + target + ",no-resolve");
    }
    return rules;
}

constexpr std::string_view defaultHead =
    "mixed-port: 7890\n"
    "allow-lan: true\n"
    "bind-address: '*'\n"
    "mode: rule\n"
    "log-level: info\n"
    "external-controller: '127.0.0.1:9090'\n"
    "dns:\n"
    "    enable: true\n"
    "    ipv6: false\n"
    "    default-nameserver: [223.5.5.5, 119.29.29.29]\n"
    "    enhanced-mode: fake-ip\n"
    "    fake-ip-range: 198.18.0.1/16\n"
    "    use-hosts: true\n"
    "    nameserver: ['https://doh.pub/dns-query', 'https://dns.alidns.com/dns-query']\n"
    "    fallback: ['https://doh-pure.onedns.net/dns-query', 'https://ada.openbld.net/dns-query', "
    "'https://223.5.5.5/dns-query', 'https://223.6.6.6/dns-query']\n"
    "    fallback-filter: { geoip: true, ipcidr: [240.0.0.0/4, 0.0.0.0/32] }\n";

constexpr std::string_view customHead =
    "mixed-port: 7890\n"
    "allow-lan: false\n"
    "bind-address: '*'\n"
    "mode: rule\n"
    "log-level: warning\n"
    "ipv6: false\n"
    "unified-delay: true\n"
    "tcp-concurrent: true\n"
    "find-process-mode: strict\n"
    "global-client-fingerprint: chrome\n"
    "external-controller: '127.0.0.1:9090'\n"
    "profile:\n"
    "    store-selected: true\n"
    "    store-fake-ip: true\n"
    "geodata-mode: true\n"
    "geox-url:\n"
    "    geoip: 'https://testingcf.jsdelivr.net/gh/MetaCubeX/meta-rules-dat@release/geoip.dat'\n"
    "    geosite: 'https://testingcf.jsdelivr.net/gh/MetaCubeX/meta-rules-dat@release/geosite.dat'\n"
    "    mmdb: 'https://testingcf.jsdelivr.net/gh/MetaCubeX/meta-rules-dat@release/country.mmdb'\n"
    "sniffer:\n"
    "    enable: true\n"
    "    sniff: { HTTP: { ports: [80, 8080-8880], override-destination: true }, TLS: { ports: [443, 8443] }, "
    "QUIC: { ports: [443, 8443] } }\n"
    "    skip-domain: ['Mijia Cloud', +.push.apple.com]\n"
    "tun:\n"
    "    enable: true\n"
    "    stack: mixed\n"
    "    dns-hijack: ['any:53', 'tcp://any:53']\n"
    "    auto-route: true\n"
    "    auto-detect-interface: true\n"
    "dns:\n"
    "    enable: true\n"
    "    ipv6: false\n"
    "    enhanced-mode: fake-ip\n"
    "    fake-ip-range: 198.18.0.1/16\n"
    "    fake-ip-filter: ['*.lan', +.local, +.msftconnecttest.com, 'time.*.com']\n"
    "    default-nameserver: [223.5.5.5, 119.29.29.29]\n"
    "    nameserver: ['https://doh.pub/dns-query', 'https://dns.alidns.com/dns-query']\n"
    "    nameserver-policy: { 'geosite:cn,private': ['https://doh.pub/dns-query', "
    "'https://dns.alidns.com/dns-query'] }\n";

// Extra select groups, named as service groups are; numbered past the list.
std::string extraGroupName(std::size_t index) {
    static constexpr std::array<std::string_view, 8> services = {"📺 YouTube", "🎵 Spotify", "📲 Telegram", "🎮 Steam",
                                                                 "🌍 国外媒体", "Ⓜ️ 微软服务", "📹 TikTok", "🛰️ 备用线路"};
    std::string name(services[index % services.size()]);
    if (index >= services.size()) name += " " + std::to_string(index / services.size() + 1);
    return name;
}

void appendBlock(std::string& out, std::string_view key, const std::vector<std::string>& items) {
    out += key;
    out += ":\n";
    for (const std::string& item : items) out += "    - " + item + "\n";
}

}  // namespace

std::string panelSubscription(const SubscriptionShape& shape) {
    Random random(shape.seed);
    const NodeList list = nodes(random, shape.nodes);
    const std::string main = appName;

    std::vector<Group> groups;
    groups.push_back({"$app_name", "select", {"自动选择", "故障转移"}, {}});
    const std::string interval = shape.customTemplate ? "300" : "86400";
    groups.push_back({"自动选择", "url-test", {}, {{"url", std::string(probeURL)}, {"interval", interval}}});
    if (shape.customTemplate) groups.back().after.emplace_back("tolerance", "50");
    groups.push_back({"故障转移", "fallback", {}, {{"url", std::string(probeURL)}, {"interval", shape.customTemplate ? "300" : "7200"}}});
    std::vector<std::string_view> targets = {"DIRECT", "DIRECT", "$app_name", "$app_name", "REJECT"};
    std::vector<std::string> rules;
    if (shape.customTemplate) {
        groups.push_back({"🎬 流媒体", "select", {"$app_name", "自动选择", "故障转移"}, {}});
        groups.push_back({"🤖 OpenAI", "select", {"$app_name"}, {}});
        groups.push_back({"🍎 苹果服务", "select", {"DIRECT", "$app_name"}, {}});
        groups.push_back({"🐟 漏网之鱼", "select", {"$app_name", "DIRECT"}, {}});
        targets.insert(targets.end(), {"🎬 流媒体", "🤖 OpenAI", "🍎 苹果服务"});
    }
    for (std::size_t i = 0; i < shape.extraGroups; ++i) groups.push_back({extraGroupName(i), "select", {}, {}});

    std::vector<std::string> groupLines;
    for (const Group& group : groups) groupLines.push_back(groupLine(group, list.names));

    std::vector<std::string> ruleTexts = ruleList(random, shape.rules, targets);
    if (shape.customTemplate) {
        ruleTexts.insert(ruleTexts.begin() + 1, {"GEOSITE,netflix,🎬 流媒体", "GEOSITE,openai,🤖 OpenAI",
                                                 "GEOSITE,apple,🍎 苹果服务", "GEOSITE,cn,DIRECT"});
        ruleTexts.insert(ruleTexts.end(), {"GEOIP,CN,DIRECT,no-resolve", "MATCH,🐟 漏网之鱼"});
    } else {
        ruleTexts.insert(ruleTexts.end(), {"GEOIP,CN,DIRECT", "MATCH,$app_name"});
    }
    for (const std::string& rule : ruleTexts) rules.push_back(scalar(rule));

    std::string out(shape.customTemplate ? customHead : defaultHead);
    appendBlock(out, "proxies", list.lines);
    appendBlock(out, "proxy-groups", groupLines);
    appendBlock(out, "rules", rules);

    // The panel replaces the service's placeholder in the dumped text.
    constexpr std::string_view placeholder = "$app_name";
    for (std::size_t at = out.find(placeholder); at != std::string::npos; at = out.find(placeholder, at + main.size()))
        out.replace(at, placeholder.size(), main);
    return out;
}

namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Where the `index`-th line after the first line equal to `anchor` starts.
std::size_t lineAfter(const std::string& text, std::string_view anchor, std::size_t index) {
    // Appended, not "\n" + std::string: GCC 12 warns falsely on that (-Wrestrict, GCC bug 105329).
    std::string line(1, '\n');
    line.append(anchor).push_back('\n');
    std::size_t at = text.find(line) + 1;
    for (std::size_t i = 0; i <= index; ++i) at = text.find('\n', at) + 1;
    return at;
}

}  // namespace

std::vector<FixtureFile> generatedFixtures() {
    std::vector<FixtureFile> files;
    files.push_back({"realistic_small.yaml", panelSubscription({.seed = 11, .nodes = 30, .rules = 300})});
    files.push_back({"realistic_large.yaml", panelSubscription({.seed = 12, .nodes = 500, .rules = 3000})});
    files.push_back({"realistic_custom.yaml",
                     panelSubscription({.seed = 13, .nodes = 80, .rules = 1500, .customTemplate = true})});

    const SubscriptionShape small = {.seed = 21, .nodes = 6, .rules = 12};
    files.push_back({"hostile_crlf.yaml", replaceAll(panelSubscription(small), "\n", "\r\n")});
    // A top-level comment that ends in ":" after the notices: it ends the
    // proxies block, so the nodes after it are left as they are.
    {
        std::string text = panelSubscription(small);
        text.insert(lineAfter(text, "proxies:", 3), "# 节点:\n");
        files.push_back({"hostile_comment_colon.yaml", std::move(text)});
    }
    // The main group's member list continued on a second line: valid YAML
    // whose first line has "proxies: [" without its "]".
    {
        std::string text = panelSubscription(small);
        const std::size_t group = text.find("    - { name: Lumox, type: select, proxies: [");
        const std::size_t cut = text.find(", ", text.find("故障转移", group)) + 1;
        text.replace(cut, 1, "\n        ");
        files.push_back({"hostile_unclosed_list.yaml", std::move(text)});
    }
    // Ill-formed UTF-8 in a node name (a stray continuation byte, a lead
    // byte without its continuation) and a truncated line separator at the
    // very end of the file.
    {
        std::string text = panelSubscription(small);
        const std::size_t start = text.find("name: ", lineAfter(text, "proxies:", 3)) + 6;
        const std::size_t end = std::min(text.find(", type: ", start), text.find(", server: ", start));
        const std::string name = text.substr(start, end - start);
        std::string broken = name;
        broken.insert(broken.find(' '), "\x80\xc3");
        files.push_back({"hostile_invalid_utf8.yaml", replaceAll(std::move(text), name, broken) + "\xe2\x80"});
    }
    files.push_back({"hostile_empty.yaml", ""});
    return files;
}

std::string singleLongLineSubscription(std::size_t bytes) {
    std::string line = "proxy-groups:\n    - { name: 🚀 节点选择, type: select, proxies: [";
    for (std::size_t i = 0; line.size() < bytes; ++i) {
        if (i > 0) line += ", ";
        line += i % 10 == 9 ? "自动选择" : "'🇭🇰 香港 " + std::to_string(i) + "'";
    }
    return line + "] }";
}

}  // namespace lumox::fixtures

#include "proxy_entries.hpp"

namespace lumox::standin {
namespace {

using Json = nlohmann::ordered_json;

Json start(const PanelNode& node, const std::string& name, const char* type) {
    Json entry = Json::object();
    entry["name"] = name;
    entry["type"] = type;
    entry["server"] = node.host;
    entry["port"] = node.port;
    return entry;
}

Json vlessReality(const PanelNode& node, const std::string& name, const std::string& password) {
    Json entry = start(node, name, "vless");
    entry["uuid"] = password;
    entry["alterId"] = 0;
    entry["cipher"] = "auto";
    entry["udp"] = true;
    entry["flow"] = "xtls-rprx-vision";
    entry["encryption"] = "none";
    entry["tls"] = true;
    entry["skip-cert-verify"] = false;
    entry["servername"] = "www.microsoft.com";
    entry["reality-opts"] =
        Json{{"public-key", "SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc"}, {"short-id", "6ba85179e30d4fc2"}};
    entry["client-fingerprint"] = "chrome";
    entry["network"] = "tcp";
    return entry;
}

Json anyTls(const PanelNode& node, const std::string& name, const std::string& password) {
    Json entry = start(node, name, "anytls");
    entry["password"] = password;
    entry["udp"] = true;
    entry["sni"] = "jp02.example.com";
    return entry;
}

// The panel's Hysteria writer puts the type after the common keys.
Json hysteria2(const PanelNode& node, const std::string& name, const std::string& password) {
    Json entry = Json::object();
    entry["name"] = name;
    entry["server"] = node.host;
    entry["port"] = node.port;
    entry["sni"] = "sg03.example.com";
    entry["up"] = 100;
    entry["down"] = 500;
    entry["skip-cert-verify"] = false;
    entry["type"] = "hysteria2";
    entry["password"] = password;
    entry["obfs"] = "salamander";
    entry["obfs-password"] = "b8Hq2LxN4vTz";
    return entry;
}

Json tuic(const PanelNode& node, const std::string& name, const std::string& password) {
    Json entry = start(node, name, "tuic");
    entry["udp"] = true;
    entry["uuid"] = password;
    entry["password"] = password;
    entry["skip-cert-verify"] = false;
    entry["sni"] = "us04.example.com";
    entry["alpn"] = Json::array({"h3"});
    entry["congestion-controller"] = "bbr";
    entry["udp-relay-mode"] = "native";
    return entry;
}

Json shadowsocks(const PanelNode& node, const std::string& name, const std::string& password) {
    Json entry = start(node, name, "ss");
    entry["cipher"] = "aes-256-gcm";
    entry["password"] = password;
    entry["udp"] = true;
    return entry;
}

Json vmessWebSocket(const PanelNode& node, const std::string& name, const std::string& password) {
    Json entry = start(node, name, "vmess");
    entry["uuid"] = password;
    entry["alterId"] = 0;
    entry["cipher"] = "auto";
    entry["udp"] = true;
    entry["tls"] = true;
    entry["skip-cert-verify"] = false;
    entry["servername"] = "kr06.example.com";
    entry["network"] = "ws";
    entry["ws-opts"] = Json{{"path", "/vmess?ed=2048"}, {"headers", Json{{"Host", "kr06.example.com"}}}};
    return entry;
}

Json trojan(const PanelNode& node, const std::string& name, const std::string& password) {
    Json entry = start(node, name, "trojan");
    entry["password"] = password;
    entry["udp"] = true;
    entry["skip-cert-verify"] = false;
    entry["sni"] = "uk07.example.com";
    entry["network"] = "tcp";
    return entry;
}

}  // namespace

nlohmann::ordered_json proxyEntry(const PanelNode& node, const std::string& name, const std::string& password) {
    switch (node.kind) {
    case NodeKind::VlessReality: return vlessReality(node, name, password);
    case NodeKind::AnyTls: return anyTls(node, name, password);
    case NodeKind::Hysteria2: return hysteria2(node, name, password);
    case NodeKind::Tuic: return tuic(node, name, password);
    case NodeKind::Shadowsocks: return shadowsocks(node, name, password);
    case NodeKind::VmessWebSocket: return vmessWebSocket(node, name, password);
    case NodeKind::Trojan: return trojan(node, name, password);
    }
    return {};
}

}  // namespace lumox::standin

#include "standin_core/general_settings.hpp"

#include <stdexcept>

namespace lumox::standin {
namespace {

GoValue tunObject(const GeneralSettings& settings, bool tunRunning) {
    const TunSettings& tun = settings.tun;
    GoValue object = GoValue::object();
    object["enable"] = tunRunning;
    object["device"] = tun.device;
    object["stack"] = tun.stack;
    object["dns-hijack"] = tun.dnsHijack;
    object["auto-route"] = tun.autoRoute;
    object["auto-detect-interface"] = tun.autoDetectInterface;
    object["inet4-address"] = GoValue::array({"198.18.0.1/30"});
    if (settings.ipv6) object["inet6-address"] = GoValue::array({"fdfe:dcba:9876::1/126"});
    object["file-descriptor"] = 0;
    return object;
}

GoValue tuicServerObject() {
    GoValue brutal = GoValue::object();
    brutal["enabled"] = false;
    GoValue mux = GoValue::object();
    mux["brutal"] = std::move(brutal);
    GoValue object = GoValue::object();
    object["enable"] = false;
    object["listen"] = "";
    object["certificate"] = "";
    object["private-key"] = "";
    object["mux-option"] = std::move(mux);
    return object;
}

GoValue geoxUrlObject() {
    const std::string base = "https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/";
    GoValue object = GoValue::object();
    object["geo-ip"] = base + "geoip.dat";
    object["mmdb"] = base + "geoip.metadb";
    object["asn"] = base + "GeoLite2-ASN.mmdb";
    object["geo-site"] = base + "geosite.dat";
    return object;
}

// A PATCH member of the wrong type or with an unknown value.
struct InvalidBody : std::exception {};

// Reads one optional member as Go decodes into a pointer field: absent or
// null leaves the target alone, a different JSON type is an error.
class PatchReader {
public:
    explicit PatchReader(const nlohmann::json& object) : object_(object) {}

    void integer(const char* name, std::int64_t& target) const {
        if (const nlohmann::json* value = member(name)) {
            if (!value->is_number_integer()) throw InvalidBody();
            target = value->get<std::int64_t>();
        }
    }
    void boolean(const char* name, bool& target) const {
        if (const nlohmann::json* value = member(name)) {
            if (!value->is_boolean()) throw InvalidBody();
            target = value->get<bool>();
        }
    }
    void text(const char* name, std::string& target) const {
        if (const nlohmann::json* value = member(name)) {
            if (!value->is_string()) throw InvalidBody();
            target = value->get<std::string>();
        }
    }
    void textList(const char* name, std::vector<std::string>& target) const {
        if (const nlohmann::json* value = member(name)) {
            if (!value->is_array()) throw InvalidBody();
            std::vector<std::string> items;
            for (const auto& item : *value) {
                if (!item.is_string()) throw InvalidBody();
                items.push_back(item.get<std::string>());
            }
            target = std::move(items);
        }
    }
    const nlohmann::json* member(const char* name) const {
        const nlohmann::json* value = goFieldOf(object_, name);
        return value != nullptr && !value->is_null() ? value : nullptr;
    }

private:
    const nlohmann::json& object_;
};

void patchTun(const nlohmann::json& body, TunSettings& tun) {
    if (!body.is_object()) throw InvalidBody();
    const PatchReader reader(body);
    tun.enable = false;
    reader.boolean("enable", tun.enable);
    reader.text("device", tun.device);
    std::string stack = tun.stack;
    reader.text("stack", stack);
    const auto known = tunStackFromText(stack);
    if (!known) throw InvalidBody();
    tun.stack = *known;
    reader.textList("dns-hijack", tun.dnsHijack);
    reader.boolean("auto-route", tun.autoRoute);
    reader.boolean("auto-detect-interface", tun.autoDetectInterface);
}

}  // namespace

GoValue renderGeneralSettings(const GeneralSettings& settings, const ListeningPorts& ports, bool tunRunning) {
    GoValue body = GoValue::object();
    body["port"] = ports.http;
    body["socks-port"] = ports.socks;
    // Transparent proxy listeners are not offered by the stand-in.
    body["redir-port"] = 0;
    body["tproxy-port"] = 0;
    body["mixed-port"] = ports.mixed;
    body["tun"] = tunObject(settings, tunRunning);
    body["tuic-server"] = tuicServerObject();
    body["ss-config"] = "";
    body["vmess-config"] = "";
    body["authentication"] = nullptr;
    body["skip-auth-prefixes"] = nullptr;
    body["lan-allowed-ips"] = GoValue::array({"0.0.0.0/0", "::/0"});
    body["lan-disallowed-ips"] = nullptr;
    body["allow-lan"] = settings.inbound.allowLan;
    body["bind-address"] = settings.inbound.bindAddress;
    body["inbound-tfo"] = settings.inboundTfo;
    body["inbound-mptcp"] = settings.inboundMptcp;
    body["mode"] = modeText(settings.mode);
    body["unified-delay"] = settings.unifiedDelay;
    body["log-level"] = settings.logLevel;
    body["ipv6"] = settings.ipv6;
    body["interface-name"] = settings.interfaceName;
    body["routing-mark"] = settings.routingMark;
    body["geox-url"] = geoxUrlObject();
    body["geo-auto-update"] = settings.geoAutoUpdate;
    body["geo-update-interval"] = settings.geoUpdateInterval;
    body["geodata-mode"] = settings.geodataMode;
    body["geodata-loader"] = settings.geodataLoader;
    body["geosite-matcher"] = settings.geositeMatcher;
    body["tcp-concurrent"] = settings.tcpConcurrent;
    body["find-process-mode"] = settings.findProcessMode;
    body["sniffing"] = settings.sniffing;
    body["global-client-fingerprint"] = settings.globalClientFingerprint;
    body["global-ua"] = settings.globalUa;
    body["etag-support"] = settings.etagSupport;
    body["keep-alive-idle"] = settings.keepAliveIdle;
    body["keep-alive-interval"] = settings.keepAliveInterval;
    body["disable-keep-alive"] = settings.disableKeepAlive;
    return body;
}

std::optional<GeneralSettings> patchGeneralSettings(const GeneralSettings& settings, const nlohmann::json& body) {
    if (!body.is_object()) return std::nullopt;
    GeneralSettings patched = settings;
    const PatchReader reader(body);
    try {
        reader.integer("port", patched.inbound.port);
        reader.integer("socks-port", patched.inbound.socksPort);
        reader.integer("mixed-port", patched.inbound.mixedPort);
        reader.integer("redir-port", patched.inbound.redirPort);
        reader.integer("tproxy-port", patched.inbound.tproxyPort);
        reader.boolean("allow-lan", patched.inbound.allowLan);
        reader.text("bind-address", patched.inbound.bindAddress);
        std::vector<std::string> cidrs;
        for (const char* name : {"skip-auth-prefixes", "lan-allowed-ips", "lan-disallowed-ips"})
            reader.textList(name, cidrs);
        std::string text;
        if (reader.member("mode")) {
            reader.text("mode", text);
            const auto mode = modeFromText(text);
            if (!mode) throw InvalidBody();
            patched.mode = *mode;
        }
        if (reader.member("log-level")) {
            reader.text("log-level", text);
            const auto level = logLevelFromText(text);
            if (!level) throw InvalidBody();
            patched.logLevel = *level;
        }
        reader.boolean("ipv6", patched.ipv6);
        reader.boolean("sniffing", patched.sniffing);
        reader.boolean("tcp-concurrent", patched.tcpConcurrent);
        reader.text("interface-name", patched.interfaceName);
        if (const nlohmann::json* tun = reader.member("tun")) patchTun(*tun, patched.tun);
        if (const nlohmann::json* tuic = reader.member("tuic-server"); tuic && !tuic->is_object()) throw InvalidBody();
        for (const char* name : {"ss-config", "vmess-config", "tcptun-config", "udptun-config"})
            reader.text(name, text);
    } catch (const InvalidBody&) {
        return std::nullopt;
    }
    return patched;
}

}  // namespace lumox::standin

#include "standin_core/core_config.hpp"

#include "standin_core/go_errno_text.hpp"
#include "standin_core/proxy_config.hpp"
#include "standin_core/yaml_values.hpp"

#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace lumox::standin {
namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void readInt(const YAML::Node& map, const char* key, std::int64_t& target) {
    if (const YAML::Node value = map[key]) target = yamlvalue::readInt(value);
}

void readBool(const YAML::Node& map, const char* key, bool& target) {
    if (const YAML::Node value = map[key]) target = yamlvalue::readBool(value);
}

void readString(const YAML::Node& map, const char* key, std::string& target) {
    if (const YAML::Node value = map[key]) target = yamlvalue::readString(value);
}

void readTun(const YAML::Node& root, TunSettings& tun) {
    const YAML::Node block = root["tun"];
    if (!block) return;
    yamlvalue::requireMap(block, "config.RawTun");
    if (!block.IsMap()) return;
    yamlvalue::rejectRepeatedKeysOf(block);
    readBool(block, "enable", tun.enable);
    readString(block, "device", tun.device);
    if (const YAML::Node stack = block["stack"]) {
        auto known = tunStackFromText(yamlvalue::readString(stack));
        if (!known) throw ConfigError("invalid tun stack");
        tun.stack = *known;
    }
    if (const YAML::Node hijack = block["dns-hijack"]) tun.dnsHijack = yamlvalue::readStringList(hijack);
    readBool(block, "auto-route", tun.autoRoute);
    readBool(block, "auto-detect-interface", tun.autoDetectInterface);
}

void readGeneral(const YAML::Node& root, CoreConfig& config) {
    GeneralSettings& general = config.general;
    InboundSettings& inbound = general.inbound;
    readInt(root, "port", inbound.port);
    readInt(root, "socks-port", inbound.socksPort);
    readInt(root, "mixed-port", inbound.mixedPort);
    readInt(root, "redir-port", inbound.redirPort);
    readInt(root, "tproxy-port", inbound.tproxyPort);
    readBool(root, "allow-lan", inbound.allowLan);
    readString(root, "bind-address", inbound.bindAddress);
    readString(root, "external-controller", config.externalController);
    readString(root, "secret", config.secret);
    if (const YAML::Node mode = root["mode"]; mode && !mode.IsNull()) {
        auto known = modeFromText(yamlvalue::readString(mode));
        if (!known) throw ConfigError("invalid mode");
        general.mode = *known;
    }
    if (const YAML::Node level = root["log-level"]; level && !level.IsNull()) {
        auto known = logLevelFromText(yamlvalue::readString(level));
        if (!known) throw ConfigError("invalid log level");
        general.logLevel = *known;
    }
    readBool(root, "ipv6", general.ipv6);
    readTun(root, general.tun);
    readBool(root, "unified-delay", general.unifiedDelay);
    readString(root, "interface-name", general.interfaceName);
    readInt(root, "routing-mark", general.routingMark);
    readBool(root, "geo-auto-update", general.geoAutoUpdate);
    readInt(root, "geo-update-interval", general.geoUpdateInterval);
    readBool(root, "geodata-mode", general.geodataMode);
    readString(root, "geodata-loader", general.geodataLoader);
    readString(root, "geosite-matcher", general.geositeMatcher);
    readBool(root, "tcp-concurrent", general.tcpConcurrent);
    readString(root, "find-process-mode", general.findProcessMode);
    readString(root, "global-client-fingerprint", general.globalClientFingerprint);
    readString(root, "global-ua", general.globalUa);
    readBool(root, "etag-support", general.etagSupport);
    readInt(root, "keep-alive-idle", general.keepAliveIdle);
    readInt(root, "keep-alive-interval", general.keepAliveInterval);
    readBool(root, "disable-keep-alive", general.disableKeepAlive);
    readBool(root, "inbound-tfo", general.inboundTfo);
    readBool(root, "inbound-mptcp", general.inboundMptcp);
    if (const YAML::Node sniffer = root["sniffer"]; sniffer && sniffer.IsMap())
        readBool(sniffer, "enable", general.sniffing);
    if (const YAML::Node profile = root["profile"]; profile && profile.IsMap())
        readBool(profile, "store-selected", config.storeSelected);
}

}  // namespace

std::string_view modeText(Mode mode) {
    switch (mode) {
        case Mode::Global: return "global";
        case Mode::Direct: return "direct";
        case Mode::Rule: break;
    }
    return "rule";
}

std::optional<Mode> modeFromText(std::string_view text) {
    const std::string mode = lowered(text);
    if (mode == "rule") return Mode::Rule;
    if (mode == "global") return Mode::Global;
    if (mode == "direct") return Mode::Direct;
    return std::nullopt;
}

std::optional<std::string> logLevelFromText(std::string_view text) {
    std::string level = lowered(text);
    if (level == "debug" || level == "info" || level == "warning" || level == "error" || level == "silent")
        return level;
    return std::nullopt;
}

std::optional<std::string> tunStackFromText(std::string_view text) {
    const std::string stack = lowered(text);
    if (stack == "gvisor") return "gVisor";
    if (stack == "system") return "System";
    if (stack == "mixed") return "Mixed";
    return std::nullopt;
}

std::string_view groupTypeName(GroupKind kind) {
    switch (kind) {
        case GroupKind::UrlTest: return "URLTest";
        case GroupKind::Fallback: return "Fallback";
        case GroupKind::LoadBalance: return "LoadBalance";
        case GroupKind::Relay: return "Relay";
        case GroupKind::Selector: break;
    }
    return "Selector";
}

CoreConfig parseConfigText(const std::string& text) {
    const YAML::Node root = yamlvalue::parseDocument(text);
    CoreConfig config;
    if (root.IsNull()) return config;
    yamlvalue::requireMap(root, "config.RawConfig");
    // mihomo config/config.go reads the file with gopkg.in/yaml.v3.
    yamlvalue::rejectRepeatedKeysOf(root);
    readGeneral(root, config);
    parseProxySection(root, config);
    return config;
}

CoreConfig readConfigFile(const std::filesystem::path& file) {
    struct stat info{};
    if (::stat(file.c_str(), &info) != 0) throw ConfigError("stat " + file.string() + ": " + goErrnoText(errno));
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ConfigError("open " + file.string() + ": " + goErrnoText(errno));
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    if (text.empty()) throw ConfigError("configuration file " + file.string() + " is empty");
    return parseConfigText(text);
}

}  // namespace lumox::standin

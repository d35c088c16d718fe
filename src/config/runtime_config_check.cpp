#include "config/runtime_config_check.hpp"

#include <yaml.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_set>

namespace lumox {
namespace {

// The top-level keys of mihomo's RawConfig (config/config.go, its yaml tags)
// that a subscription must not set. Each is allowed only where the
// application's own settings write it, with their value.
constexpr std::string_view refusedKeys[] = {
    // Listeners on the machine: the application's ports are its own, on
    // loopback; any further one would serve whoever reaches it.
    "port", "socks-port", "mixed-port",
    "redir-port", "tproxy-port",        // transparent-proxy listeners
    "listeners",                        // any number of inbound listeners of any type
    "tunnels",                          // local ports forwarded to any address
    "ss-config", "vmess-config",        // inbound Shadowsocks and VMess servers
    "tuic-server",                      // an inbound TUIC server
    // Who may use the listeners.
    "allow-lan", "bind-address",        // listening beyond loopback
    "lan-allowed-ips", "lan-disallowed-ips",
    "authentication",                   // users of the proxy ports: would lock the system proxy out
    "skip-auth-prefixes",
    // The controller drives the core; only the application's, on loopback,
    // with its secret.
    "external-controller", "secret",
    "external-controller-unix", "external-controller-pipe",  // controllers without the secret
    "external-controller-tls",          // a controller on another address
    "external-controller-cors",         // which web pages may call the controller
    "external-ui", "external-ui-url", "external-ui-name",    // a UI served by the controller, downloaded from anywhere
    "external-doh-server",              // a DNS-over-HTTPS endpoint on the controller's listener
    "tls",                              // the controller's certificate and key, and extra trusted CAs
    // Capturing the machine's traffic and name resolution: TUN mode is the
    // user's switch, and its DNS block comes with it.
    "tun", "dns",
    "iptables",                         // rewrites the host's packet filter to redirect traffic
    "ntp",                              // with write-to-system, sets the machine's clock
    // What the application decides for every configuration.
    "mode", "ipv6", "geo-auto-update",
    // A merge key brings any mapping's keys, refused ones too, into the top level.
    "<<",
};
// Allowed on purpose, though they touch how the core reaches the network:
// interface-name and routing-mark bind or mark only the core's own outgoing
// connections; geox-url only says where missing geo data is fetched from;
// proxy-providers and rule-providers are how panels deliver nodes and rules.

constexpr std::string_view stringTag = "tag:yaml.org,2002:str";

bool isRefused(std::string_view key) {
    return std::find(std::begin(refusedKeys), std::end(refusedKeys), key) != std::end(refusedKeys);
}

// Appended, not "\"" + std::string: GCC 12 warns falsely on that (-Wrestrict, GCC bug 105329).
std::string quoted(std::string_view key) {
    std::string text(1, '"');
    text.append(key).push_back('"');
    return text;
}

// A libyaml event parser over one text; every event is freed after use.
class EventReader {
public:
    explicit EventReader(std::string_view text) {
        yaml_parser_initialize(&parser_);
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    ~EventReader() {
        if (hasEvent_) yaml_event_delete(&event_);
        yaml_parser_delete(&parser_);
    }
    EventReader(const EventReader&) = delete;
    EventReader& operator=(const EventReader&) = delete;

    // The next event, or nothing after a parse error (see error()).
    const yaml_event_t* next() {
        if (hasEvent_) yaml_event_delete(&event_);
        hasEvent_ = yaml_parser_parse(&parser_, &event_) != 0;
        return hasEvent_ ? &event_ : nullptr;
    }

    std::string error() const {
        std::string text = parser_.problem ? parser_.problem : "unreadable text";
        if (parser_.context) text = std::string(parser_.context) + ", " + text;
        return text + " at line " + std::to_string(parser_.problem_mark.line + 1) + ", column " +
               std::to_string(parser_.problem_mark.column + 1);
    }

private:
    yaml_parser_t parser_{};
    yaml_event_t event_{};
    bool hasEvent_ = false;
};

std::string_view scalarText(const yaml_event_t& event) {
    return {reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length};
}

std::string_view tagOf(const yaml_event_t& event) {
    const yaml_char_t* tag = nullptr;
    if (event.type == YAML_SCALAR_EVENT) tag = event.data.scalar.tag;
    if (event.type == YAML_MAPPING_START_EVENT) tag = event.data.mapping_start.tag;
    if (event.type == YAML_SEQUENCE_START_EVENT) tag = event.data.sequence_start.tag;
    return tag ? std::string_view(reinterpret_cast<const char*>(tag)) : std::string_view();
}

// Appends one event of a value to its comparable form: the node kinds,
// scalar texts, quoting and tags, but not the layout.
void appendComparable(std::string& form, const yaml_event_t& event) {
    switch (event.type) {
        case YAML_SCALAR_EVENT:
            form += event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE ? 'P' : 'Q';
            form += std::to_string(event.data.scalar.length) + ':';
            form += scalarText(event);
            break;
        case YAML_ALIAS_EVENT: form += '*'; break;
        case YAML_MAPPING_START_EVENT: form += '{'; break;
        case YAML_MAPPING_END_EVENT: form += '}'; break;
        case YAML_SEQUENCE_START_EVENT: form += '['; break;
        case YAML_SEQUENCE_END_EVENT: form += ']'; break;
        default: return;
    }
    form += tagOf(event);
    form += '\n';
}

int depthChange(const yaml_event_t& event) {
    if (event.type == YAML_MAPPING_START_EVENT || event.type == YAML_SEQUENCE_START_EVENT) return 1;
    if (event.type == YAML_MAPPING_END_EVENT || event.type == YAML_SEQUENCE_END_EVENT) return -1;
    return 0;
}

// One top-level entry as it is read: its key and, when asked for, the
// comparable form of its value.
struct TopLevelEntry {
    std::string key;
    std::string value;
};

// Walks a text that must be one document with one block mapping, calling
// `onEntry` for each top-level entry; `wantsValue(key)` says whether the
// entry's value form is needed (skipped cheaply otherwise). Returns the
// reason to refuse the text, or nothing.
template <typename WantsValue, typename OnEntry>
std::optional<std::string> readTopLevel(std::string_view text, WantsValue&& wantsValue, OnEntry&& onEntry) {
    EventReader reader(text);
    const auto unreadable = [&reader] { return "the subscription is not valid YAML: " + reader.error(); };
    const yaml_event_t* event = reader.next();
    if (event == nullptr || event->type != YAML_STREAM_START_EVENT) return unreadable();
    if ((event = reader.next()) == nullptr) return unreadable();
    if (event->type != YAML_DOCUMENT_START_EVENT) return std::string("the subscription holds no settings");
    if ((event = reader.next()) == nullptr) return unreadable();
    if (event->type != YAML_MAPPING_START_EVENT || !tagOf(*event).empty())
        return std::string("the subscription is not a YAML mapping of settings");
    if (event->data.mapping_start.style != YAML_BLOCK_MAPPING_STYLE)
        return std::string("the subscription writes its settings as one flow mapping, which Lumox does not read");

    TopLevelEntry entry;
    while (true) {
        if ((event = reader.next()) == nullptr) return unreadable();
        if (event->type == YAML_MAPPING_END_EVENT) break;
        const std::string_view tag = tagOf(*event);
        if (event->type != YAML_SCALAR_EVENT || !(tag.empty() || tag == stringTag))
            return std::string("the subscription has a top-level key that is not plain text");
        entry.key.assign(scalarText(*event));
        entry.value.clear();
        const bool keepValue = wantsValue(entry.key);
        int depth = 0;
        do {
            if ((event = reader.next()) == nullptr) return unreadable();
            if (keepValue) appendComparable(entry.value, *event);
            depth += depthChange(*event);
        } while (depth > 0);
        if (auto refusal = onEntry(entry)) return refusal;
    }
    if ((event = reader.next()) == nullptr) return unreadable();
    if (event->type != YAML_DOCUMENT_END_EVENT) return unreadable();
    if ((event = reader.next()) == nullptr) return unreadable();
    if (event->type != YAML_STREAM_END_EVENT) return std::string("the subscription holds more than one YAML document");
    return std::nullopt;
}

using OwnSettings = std::map<std::string, std::string, std::less<>>;

// The reason to refuse `yaml`, read whole, given the application's own keys.
std::optional<std::string> checkTopLevel(std::string_view yaml, const OwnSettings& own) {
    std::unordered_set<std::string> seen;
    std::size_t ownSeen = 0;
    const auto refusal = readTopLevel(
        yaml, [&own](std::string_view key) { return own.contains(key); },
        [&](const TopLevelEntry& entry) -> std::optional<std::string> {
            const auto ownEntry = own.find(entry.key);
            const bool firstTime = seen.insert(entry.key).second;
            // Which copy of one of the application's keys comes first does
            // not matter: a second copy, or another value, is refused alike.
            if (ownEntry != own.end() && firstTime && entry.value == ownEntry->second) {
                ++ownSeen;
                return std::nullopt;
            }
            if (ownEntry != own.end() || isRefused(entry.key))
                return "the subscription sets " + quoted(entry.key) + ", which Lumox does not allow";
            if (!firstTime) return "the subscription sets " + quoted(entry.key) + " twice";
            return std::nullopt;
        });
    if (refusal) return refusal;
    if (ownSeen != own.size()) {
        for (const auto& [key, value] : own)
            if (!seen.contains(key)) return "the subscription hides " + quoted(key) + ", which Lumox sets itself";
    }
    return std::nullopt;
}

// The body without the lines that only nested values can start with, for a
// quick first reading. Keys of the top-level mapping stand at column 0, so
// its keys are all on the lines kept: every line that does not begin with a
// space. A space-indented line is dropped when the last unindented line
// before it (comments aside) holds a key on its own line, and is kept after a
// complex key ("?", whose key may continue indented) or its value (":"),
// after node properties ("!", "&") or a directive or document marker, where
// the nested lines may be the top-level node itself. Lines indented by a tab
// are kept, so the parser sees what the core does.
std::string withoutNestedLines(std::string_view body) {
    std::string kept;
    bool dropIndented = false;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        end = end == std::string_view::npos ? body.size() : end + 1;
        const std::string_view line = body.substr(start, end - start);
        start = end;
        if (line.starts_with(' ')) {
            if (!dropIndented) kept += line;
            continue;
        }
        kept += line;
        const std::size_t first = line.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos || line[first] == '#') continue;
        constexpr std::string_view keepsNestedLines = "?:!&%\t";
        dropIndented = keepsNestedLines.find(line[0]) == std::string_view::npos && !line.starts_with("---") &&
                       !line.starts_with("...");
    }
    return kept;
}

}  // namespace

std::optional<std::string> checkRuntimeConfigTopLevel(std::string_view yaml, std::string_view ownSettings) {
    // The application's own keys and the comparable form of their values.
    OwnSettings own;
    const auto ownRefusal = readTopLevel(
        ownSettings, [](std::string_view) { return true; },
        [&own](TopLevelEntry& entry) -> std::optional<std::string> {
            own.emplace(std::move(entry.key), std::move(entry.value));
            return std::nullopt;
        });
    if (ownRefusal) return "the application's own settings are not readable: " + *ownRefusal;

    // The quick reading: the body's top-level lines and the application's
    // settings whole. Nested content can only hide top-level lines from the
    // core (inside an unclosed quote or bracket, say), never add one, and the
    // application's settings, last, hold no character that closes either; so
    // what the quick reading accepts, the core reads no worse. What it
    // refuses is read again whole, for the core's own reading and message.
    if (yaml.ends_with(ownSettings) && ownSettings.find_first_of("\"'[]{}") == std::string_view::npos) {
        const std::string_view body = yaml.substr(0, yaml.size() - ownSettings.size());
        if (!checkTopLevel(withoutNestedLines(body) + std::string(ownSettings), own)) return std::nullopt;
    }
    return checkTopLevel(yaml, own);
}

}  // namespace lumox

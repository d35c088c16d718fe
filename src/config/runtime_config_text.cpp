#include "config/runtime_config_text.hpp"

#include "config/yaml_flow.hpp"
#include "config/yaml_lines.hpp"
#include "platform/text/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace lumox {
namespace {

std::string joinLines(const std::vector<std::string_view>& lines, std::size_t sizeHint) {
    std::string out;
    out.reserve(sizeHint + lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out.push_back('\n');
        out.append(lines[i]);
    }
    return out;
}

bool startsWithSpaceOrTab(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// The leading run of spaces and tabs.
std::string_view indentationOf(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && (line[end] == ' ' || line[end] == '\t')) ++end;
    return line.substr(0, end);
}

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// What a line at the top level starts, as a YAML parser reads its key.
struct TopLevelKey {
    // SequenceEntry: "- …" at the top level, an entry of the list the key
    // before it opened (YAML lets a block list start at its key's column).
    enum class Kind { Plain, Merge, Complex, ComplexValue, SequenceEntry, Other } kind = Kind::Other;
    std::string name;  // for Plain: the key without quotes
};

// Drops a leading tag ("!!str ") or anchor ("&a ") of a key.
std::string_view withoutNodeProperties(std::string_view text) {
    while (text.starts_with('!') || text.starts_with('&')) {
        const std::size_t end = text.find_first_of(" \t");
        if (end == std::string_view::npos) return {};
        text = trimSpacesAndTabs(text.substr(end));
    }
    return text;
}

// The key of an unindented line: a byte-order mark, node properties, quotes
// and the white space before the colon do not change which key it is.
TopLevelKey topLevelKey(std::string_view line) {
    while (line.starts_with(byteOrderMark)) line.remove_prefix(byteOrderMark.size());
    std::string_view text = withoutNodeProperties(trimSpacesAndTabs(line));
    TopLevelKey key;
    if (text.empty() || text.starts_with('#')) return key;
    if (text == "-" || text.starts_with("- ") || text.starts_with("-\t")) {
        key.kind = TopLevelKey::Kind::SequenceEntry;
        return key;
    }
    if (text == "?" || text.starts_with("? ") || text.starts_with("?\t")) {
        key.kind = TopLevelKey::Kind::Complex;
        return key;
    }
    if (text == ":" || text.starts_with(": ") || text.starts_with(":\t")) {
        key.kind = TopLevelKey::Kind::ComplexValue;
        return key;
    }
    if (text.starts_with('"') || text.starts_with('\'')) {
        const char quote = text.front();
        std::string name;
        std::size_t position = 1;
        for (; position < text.size(); ++position) {
            const char c = text[position];
            if (quote == '\'' && c == '\'' && position + 1 < text.size() && text[position + 1] == '\'') {
                name.push_back('\'');
                ++position;
            } else if (quote == '"' && c == '\\' && position + 1 < text.size()) {
                name.push_back(text[++position]);
            } else if (c == quote) {
                break;
            } else {
                name.push_back(c);
            }
        }
        if (position >= text.size() || !trimSpacesAndTabs(text.substr(position + 1)).starts_with(':')) return key;
        key.kind = TopLevelKey::Kind::Plain;
        key.name = std::move(name);
        return key;
    }
    const std::size_t colon = text.find(':');
    key.name = std::string(trimSpacesAndTabs(text.substr(0, colon)));
    key.kind = key.name == "<<" ? TopLevelKey::Kind::Merge : TopLevelKey::Kind::Plain;
    return key;
}

// The value written after a top-level "rules" key on its line, trimmed.
struct TopLevelRulesValue {
    bool isRules = false;
    std::string_view rest;
};

TopLevelRulesValue topLevelRulesValue(std::string_view line) {
    if (startsWithSpaceOrTab(line)) return {};
    const TopLevelKey key = topLevelKey(line);
    if (key.kind != TopLevelKey::Kind::Plain || key.name != "rules") return {};
    // The key is "rules", plain or quoted, so the first colon ends it.
    const std::size_t colon = line.find(':');
    return {true, trimSpacesAndTabs(line.substr(colon + 1))};
}

// The top-level flow list line with `rule`, quoted (a flow list splits plain
// text at its commas), as its first item. Copies of the rule in the part of
// the list on this line are removed; the other items are then written with
// ", " between them.
std::string withRuleFirstInFlowList(std::string_view line, std::string_view rule) {
    const std::size_t open = line.find('[', line.find(':')) + 1;
    const std::size_t close = findFlowListEnd(line, open);
    // Appended, not "'" + std::string: GCC 12 warns falsely on that (-Wrestrict, GCC bug 105329).
    std::string quotedRule(1, '\'');
    quotedRule.append(rule).push_back('\'');
    std::string out(line.substr(0, open));
    out += quotedRule;
    if (close == std::string_view::npos) {
        out += ", ";
        out += trimSpacesAndTabs(line.substr(open));
        return out;
    }
    const std::vector<std::string_view> items = splitFlowList(line.substr(open, close - open));
    const bool hasCopy = std::any_of(items.begin(), items.end(),
                                     [&](std::string_view item) { return unquoteYamlScalar(item) == rule; });
    if (hasCopy) {
        for (const std::string_view item : items) {
            if (unquoteYamlScalar(item) == rule) continue;
            out += ", ";
            out += item;
        }
    } else if (!trimSpacesAndTabs(line.substr(open, close - open)).empty()) {
        out += ", ";
        out += trimSpacesAndTabs(line.substr(open, close - open));
    }
    out += line.substr(close);
    return out;
}

}  // namespace

std::string removeTopLevelYamlBlocks(std::string_view text, std::span<const std::string_view> names) {
    std::vector<std::string_view> kept;
    bool skipping = false;
    for (const std::string_view line : splitYamlLines(text)) {
        const std::string_view trimmed = trimSpacesAndTabs(line);
        if (!startsWithSpaceOrTab(line) && !trimmed.empty()) {
            const TopLevelKey key = topLevelKey(line);
            // A merge key or a complex key could bring in any key, forced
            // ones too; neither is used by real subscriptions.
            switch (key.kind) {
                case TopLevelKey::Kind::Merge:
                case TopLevelKey::Kind::Complex: skipping = true; break;
                case TopLevelKey::Kind::ComplexValue:
                case TopLevelKey::Kind::SequenceEntry: break;
                case TopLevelKey::Kind::Plain:
                    skipping = std::find(names.begin(), names.end(), key.name) != names.end();
                    break;
                case TopLevelKey::Kind::Other: skipping = false; break;
            }
            if (skipping) continue;
            kept.push_back(line);
            continue;
        }
        if (!skipping) kept.push_back(line);
    }
    return joinLines(kept, text.size());
}

std::string removeForcedKeyLines(std::string_view text) {
    // "secret" too: the application writes its own controller secret, and
    // the core refuses a file that sets a key twice. Only top-level keys are
    // the application's: a block-form proxy's "port", a plugin's "mode" or a
    // WireGuard node's "ipv6" belong to that proxy and stay.
    static constexpr std::array<std::string_view, 10> forcedKeys = {
        "mixed-port", "port", "socks-port", "external-controller", "allow-lan",
        "bind-address", "geo-auto-update", "mode", "ipv6", "secret"};
    return removeTopLevelYamlBlocks(text, forcedKeys);
}

std::string ensureRule(std::string_view rule, std::string_view text) {
    const std::string entry = "- " + std::string(rule);
    // A copy written quoted, as panels write their rules, is the same rule.
    const std::string singleQuoted = "- '" + std::string(rule) + "'";
    const std::string doubleQuoted = "- \"" + std::string(rule) + "\"";
    std::vector<std::string_view> lines = splitYamlLines(text);
    std::erase_if(lines, [&](std::string_view line) {
        const std::string_view trimmed = trimSpacesAndTabs(line);
        return trimmed == entry || trimmed == singleQuoted || trimmed == doubleQuoted;
    });

    auto rulesLine =
        std::find_if(lines.begin(), lines.end(), [](std::string_view line) { return trimSpacesAndTabs(line) == "rules:"; });
    if (rulesLine == lines.end()) {
        // "rules: # comment" opens the same block list.
        rulesLine = std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
            const TopLevelRulesValue value = topLevelRulesValue(line);
            return value.isRules && (value.rest.empty() || value.rest.starts_with('#'));
        });
    }
    if (rulesLine == lines.end()) {
        // A flow list ("rules: ['MATCH,DIRECT']") takes the rule as its first
        // item; a second "rules:" key would make the core refuse the file.
        const auto flowLine = std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
            return topLevelRulesValue(line).rest.starts_with('[');
        });
        if (flowLine != lines.end()) {
            std::string withRule = withRuleFirstInFlowList(*flowLine, rule);
            *flowLine = withRule;
            return joinLines(lines, text.size() + rule.size() + 4);
        }
        std::string out(text);
        if (out.empty() || out.back() != '\n') out.push_back('\n');
        out += "rules:\n  " + entry + "\n";
        return out;
    }
    auto insertion = std::find_if(std::next(rulesLine), lines.end(),
                                  [](std::string_view line) { return !trimUnicodeWhitespace(line).empty(); });
    if (insertion == lines.end()) insertion = std::next(rulesLine);
    const std::string_view indentation = insertion == lines.end() ? std::string_view("    ") : indentationOf(*insertion);
    const std::string inserted = std::string(indentation) + entry;
    lines.insert(insertion, inserted);
    return joinLines(lines, text.size() + inserted.size());
}

std::string runtimeSettingsTail(std::string_view mode, bool tun, const RuntimePorts& ports,
                                std::string_view controllerSecret) {
    std::string tail = "\nport: " + std::to_string(ports.http) + "\nsocks-port: " + std::to_string(ports.socks) +
                       "\nexternal-controller: 127.0.0.1:" + std::to_string(ports.controller) + "\n";
    if (!controllerSecret.empty()) tail += "secret: " + std::string(controllerSecret) + "\n";
    tail += "allow-lan: false\ngeo-auto-update: false\nipv6: false\nmode: " + std::string(mode) + "\n";
    if (tun) tail += tunAndDnsBlock;
    return tail;
}

}  // namespace lumox

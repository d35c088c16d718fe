#include "config/runtime_config_text.hpp"

#include "config/yaml_lines.hpp"
#include "platform/unicode_text.hpp"

#include <algorithm>
#include <array>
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

}  // namespace

std::string removeTopLevelYamlBlocks(std::string_view text, std::initializer_list<std::string_view> names) {
    std::vector<std::string_view> kept;
    bool skipping = false;
    for (const std::string_view line : splitYamlLines(text)) {
        const std::string_view trimmed = trimSpacesAndTabs(line);
        if (!startsWithSpaceOrTab(line) && !trimmed.empty()) {
            const std::string_view key = trimSpacesAndTabs(trimmed.substr(0, trimmed.find(':')));
            skipping = std::find(names.begin(), names.end(), key) != names.end();
            if (skipping) continue;
            kept.push_back(line);
            continue;
        }
        if (!skipping) kept.push_back(line);
    }
    return joinLines(kept, text.size());
}

std::string removeForcedKeyLines(std::string_view text) {
    // "secret:" too: the application writes its own controller secret, and
    // the core refuses a file that sets a key twice.
    static constexpr std::array<std::string_view, 10> forcedKeys = {
        "mixed-port:", "port:", "socks-port:", "external-controller:", "allow-lan:",
        "bind-address:", "geo-auto-update:", "mode:", "ipv6:", "secret:"};
    std::vector<std::string_view> kept;
    for (const std::string_view line : splitYamlLines(text)) {
        const std::string_view trimmed = trimSpacesAndTabs(line);
        const bool forced = std::any_of(forcedKeys.begin(), forcedKeys.end(),
                                        [&](std::string_view key) { return trimmed.starts_with(key); });
        if (!forced) kept.push_back(line);
    }
    return joinLines(kept, text.size());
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

    const auto rulesLine =
        std::find_if(lines.begin(), lines.end(), [](std::string_view line) { return trimSpacesAndTabs(line) == "rules:"; });
    if (rulesLine == lines.end()) {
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

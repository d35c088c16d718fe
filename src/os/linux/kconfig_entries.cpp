// A byte-preserving rewrite of a few entries of a KConfig file, for writing
// KDE's proxy settings with one file write instead of one kwriteconfig run
// per key. The reading rules are KConfig's (kconfigini.cpp): lines are
// trimmed, "#" starts a comment, "[…]" starts a group, "key=value" with both
// sides trimmed, options in brackets after the key.
#include "os/linux/kconfig_entries.hpp"

namespace lumox {
namespace {

constexpr std::string_view whiteSpace = " \t\r\f\v";

std::string_view trimmed(std::string_view text) {
    const auto start = text.find_first_not_of(whiteSpace);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(whiteSpace) - start + 1);
}

// One line of the file with its line end ("\n", "\r\n" or none at the end).
struct Line {
    std::string_view content;
    std::string_view end;
};

std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t stop = newline == std::string_view::npos ? text.size() : newline;
        std::size_t contentEnd = stop;
        if (newline != std::string_view::npos && contentEnd > start && text[contentEnd - 1] == '\r') --contentEnd;
        lines.push_back({text.substr(start, contentEnd - start),
                         text.substr(contentEnd, newline == std::string_view::npos ? 0 : newline + 1 - contentEnd)});
        start = stop + 1;
    }
    return lines;
}

enum class KeyMatch { none, plain, translated, withOptions };

// How an entry line of the group names `key`: exactly, as a translation
// ("key[de]"), with options ("key[$e]", "key[de][$e]") or not at all.
KeyMatch matchOf(std::string_view entryKey, std::string_view key) {
    if (entryKey == key) return KeyMatch::plain;
    if (!entryKey.starts_with(key) || entryKey.size() == key.size() || entryKey[key.size()] != '[') return KeyMatch::none;
    return entryKey.find('$', key.size()) == std::string_view::npos ? KeyMatch::translated : KeyMatch::withOptions;
}

std::string entryLine(const KConfigEntry& entry) { return entry.key + "=" + entry.value; }

}  // namespace

std::optional<std::string> withKConfigEntries(std::string_view text, std::string_view group,
                                              const std::vector<KConfigEntry>& entries) {
    if (text.find('\0') != std::string_view::npos || text.find("[$i]") != std::string_view::npos) return std::nullopt;
    const std::string header = "[" + std::string(group) + "]";

    std::vector<Line> lines = linesOf(text);
    std::vector<std::optional<std::string>> replacements(lines.size());
    std::vector<bool> present(entries.size(), false);
    bool inGroup = false;
    // The last line of the group's last section that is not blank: where
    // missing keys go.
    std::optional<std::size_t> groupEnd;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i].content);
        if (line.starts_with('[')) {
            // A subgroup ("[Proxy Settings][Sub]") is a group of its own;
            // anything else that begins like the group's header (markers
            // such as "[$d]", trailing text) is a spelling this rewrite does
            // not risk.
            if (line != header && line.starts_with(header)) {
                const std::string_view rest = line.substr(header.size());
                if (!rest.starts_with('[') || rest.find('$') != std::string_view::npos) return std::nullopt;
            }
            inGroup = line == header;
            if (inGroup) groupEnd = i;
            continue;
        }
        if (!inGroup || line.empty()) continue;
        groupEnd = i;
        const auto equals = line.find('=');
        if (line.starts_with('#') || equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        for (std::size_t e = 0; e < entries.size(); ++e) {
            switch (matchOf(key, entries[e].key)) {
            case KeyMatch::plain:
                replacements[i] = entryLine(entries[e]);
                present[e] = true;
                break;
            case KeyMatch::withOptions:
                return std::nullopt;
            case KeyMatch::translated:
            case KeyMatch::none:
                break;
            }
        }
    }

    std::string added;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (!present[e]) added += entryLine(entries[e]) + "\n";
    }
    std::string result;
    result.reserve(text.size() + added.size() + header.size() + 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        result += replacements[i] ? std::string_view(*replacements[i]) : lines[i].content;
        result += lines[i].end;
        if (groupEnd == i && !added.empty()) {
            if (lines[i].end.empty()) result += '\n';
            result += added;
        }
    }
    if (!groupEnd) {
        if (!result.empty() && !result.ends_with('\n')) result += '\n';
        // KConfig keeps a blank line between groups.
        if (!result.empty() && !trimmed(lines.back().content).empty()) result += '\n';
        result += header + "\n" + added;
    }
    return result;
}

}  // namespace lumox

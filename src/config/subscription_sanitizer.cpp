#include "config/subscription_sanitizer.hpp"

#include "config/hidden_names.hpp"
#include "config/yaml_flow.hpp"
#include "config/yaml_lines.hpp"
#include "platform/text/unicode_text.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumox {
namespace {

constexpr std::string_view proxiesSection = "proxies";
constexpr std::string_view proxyGroupsSection = "proxy-groups";
constexpr std::string_view rulesSection = "rules";

// ASCII lower-casing gives the same substring tests as full Unicode
// lower-casing here: the only characters outside ASCII that lower-case into
// ASCII letters are U+212A (to "k", in no key tested) and U+0130 (to "i"
// followed by U+0307, which no key tested continues with).
std::string asciiLowercased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

void appendNormalizedFlowProxyLine(std::string& out, std::string_view line) {
    const std::string lower = asciiLowercased(line);
    const auto has = [&lower](std::string_view part) { return lower.find(part) != std::string::npos; };
    const bool vlessReality = has("type: vless") && has("tls: true") && has("reality-opts:");
    // REALITY runs on uTLS, so the core refuses every connection of a
    // trojan REALITY node without a fingerprint, as it would a VLESS one.
    const bool trojanReality = has("type: trojan") && has("reality-opts:");
    const bool anyTls = has("type: anytls");
    const std::size_t lastBrace = line.rfind('}');
    if ((!vlessReality && !trojanReality && !anyTls) || has("client-fingerprint:") || lastBrace == std::string_view::npos) {
        out += line;
        return;
    }
    const std::string_view head = line.substr(0, lastBrace);
    out += head;
    out += trimSpacesAndTabs(head).ends_with(',') ? " client-fingerprint: chrome, " : ", client-fingerprint: chrome ";
    out += line.substr(lastBrace);
}

bool isBuiltInPolicy(std::string_view item) {
    const std::string_view name = trimUnicodeWhitespace(unquoteYamlScalar(item));
    return name == "DIRECT" || name == "REJECT";
}

// True when the group line has a "use:" key (providers) outside its inline
// member list, which runs from `listOpen` to `listClose`.
bool hasUseKeyOutside(std::string_view line, std::size_t listOpen, std::size_t listClose) {
    return findFlowKey(line.substr(0, listOpen), "use:") != std::string_view::npos ||
           findFlowKey(line.substr(listClose), "use:") != std::string_view::npos;
}

// Group lines list the same names again and again (every group may list
// every node), so each distinct member is tested once per text. The keys are
// views into the text being sanitised.
class HiddenMemberTest {
public:
    bool operator()(std::string_view member) {
        const auto [entry, added] = known_.try_emplace(member, false);
        if (added) entry->second = isHiddenProxyChoice(unquoteYamlScalar(member));
        return entry->second;
    }

private:
    std::unordered_map<std::string_view, bool> known_;
};

// Appends the items that `keep` accepts, with ", " between them; true when at
// least one of them is not empty.
template <typename Keep>
bool appendJoined(std::string& out, const std::vector<std::string_view>& items, Keep&& keep) {
    bool first = true;
    bool anyMember = false;
    for (const std::string_view item : items) {
        if (!keep(item)) continue;
        if (!first) out += ", ";
        out += item;
        first = false;
        anyMember = anyMember || !item.empty();
    }
    return anyMember;
}

void appendFilteredFlowProxyList(std::string& out, std::string_view line, HiddenMemberTest& isHidden) {
    constexpr std::string_view listKey = "proxies: [";
    const std::size_t open = line.find(listKey);
    const std::size_t listStart = open == std::string_view::npos ? open : open + listKey.size();
    // A "]" inside a quoted member ("'[专线] 日本 01'") does not end the list.
    const std::size_t close = open == std::string_view::npos ? open : findFlowListEnd(line, listStart);
    if (close == std::string_view::npos) {
        out += line;
        return;
    }
    const std::vector<std::string_view> items = splitFlowList(line.substr(listStart, close - listStart));
    out += line.substr(0, listStart);
    const std::size_t membersStart = out.size();
    const bool anyMember = appendJoined(out, items, [&isHidden](std::string_view item) { return !isHidden(item); });

    // Empty items are no members. A group with neither members nor providers
    // makes the core refuse the whole configuration, so such a group keeps its
    // built-in policies or, when it listed none, goes DIRECT.
    if (!anyMember && !hasUseKeyOutside(line, open, close)) {
        out.resize(membersStart);
        if (!appendJoined(out, items, isBuiltInPolicy)) out += "DIRECT";
    }
    out += line.substr(close);
}

// The fields of a rule, split at the commas outside parentheses (logic rules
// nest their conditions in them).
std::vector<std::string_view> ruleFields(std::string_view rule) {
    std::vector<std::string_view> fields;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t position = 0; position < rule.size(); ++position) {
        if (rule[position] == '(') ++depth;
        if (rule[position] == ')' && depth > 0) --depth;
        if (rule[position] == ',' && depth == 0) {
            fields.push_back(rule.substr(start, position - start));
            start = position + 1;
        }
    }
    fields.push_back(rule.substr(start));
    return fields;
}

// A rule whose target is a group the sanitiser dropped would make the core
// refuse the whole configuration; it is sent to the subscription's main
// selector group instead. Other rule lines are written as read.
void appendRetargetedRule(std::string& out, std::string_view line, const std::unordered_set<std::string>& droppedGroups,
                          const std::string& mainGroup) {
    const std::string_view trimmed = trimSpacesAndTabs(line);
    const std::string_view entry = trimmed.substr(2);
    const std::string_view rule = unquoteYamlScalar(entry);
    std::vector<std::string_view> fields = ruleFields(rule);
    std::size_t target = fields.size() - 1;
    const auto isOption = [](std::string_view field) {
        const std::string_view option = trimSpacesAndTabs(field);
        return option == "no-resolve" || option == "src";
    };
    while (target > 0 && isOption(fields[target])) --target;
    if (mainGroup.empty() || target == 0 || !droppedGroups.contains(std::string(trimSpacesAndTabs(fields[target])))) {
        out += line;
        return;
    }
    const std::string_view written = trimUnicodeWhitespace(entry);
    const std::size_t entryStart = static_cast<std::size_t>(written.data() - line.data());
    const std::string_view quote = rule.size() + 2 == written.size() ? written.substr(0, 1) : std::string_view();
    out += line.substr(0, entryStart);
    out += quote;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += i == target ? std::string_view(mainGroup) : fields[i];
    }
    out += quote;
}

// The number of spaces and tabs a line begins with.
std::size_t indentWidth(std::string_view line) {
    std::size_t width = 0;
    while (width < line.size() && (line[width] == ' ' || line[width] == '\t')) ++width;
    return width;
}

bool isBlockSequenceEntry(std::string_view trimmed) {
    return trimmed == "-" || trimmed.starts_with("- ") || trimmed.starts_with("-\t");
}

// An indented "proxies:" key with its value on the following lines (a
// comment may follow the colon).
bool opensBlockMemberList(std::string_view line, std::string_view trimmed) {
    if (indentWidth(line) == 0 || !trimmed.starts_with("proxies:")) return false;
    const std::string_view rest = trimSpacesAndTabs(trimmed.substr(8));
    return rest.empty() || rest.starts_with('#');
}

// The value of a block sequence entry ("- 'HK 01' # note"), quotes kept,
// without a trailing comment.
std::string_view blockEntryValue(std::string_view trimmed) {
    const std::string_view value = trimSpacesAndTabs(trimmed.substr(1));
    if (value.starts_with('\'') || value.starts_with('"')) {
        const char quote = value.front();
        for (std::size_t position = 1; position < value.size(); ++position) {
            if (quote == '"' && value[position] == '\\') {
                ++position;
            } else if (value[position] == quote) {
                if (quote == '\'' && position + 1 < value.size() && value[position + 1] == '\'') {
                    ++position;
                    continue;
                }
                return value.substr(0, position + 1);
            }
        }
        return value;
    }
    std::size_t comment = value.find(" #");
    comment = std::min(comment, value.find("\t#"));
    return trimSpacesAndTabs(value.substr(0, comment));
}

// A group's member list written as block sequence entries, one name a line
// ("proxies:" then "- HK 01" lines). Hidden names are dropped as they are
// from inline lists; when no member would remain, the list keeps the DIRECT
// and REJECT entries it held or, when it held none, gets a DIRECT entry, since
// the core refuses a group without members.
class BlockMemberList {
public:
    bool isOpen() const { return open_; }

    void open(std::size_t keyIndent) {
        open_ = true;
        keyIndent_ = keyIndent;
        members_ = 0;
        kept_ = 0;
        memberIndent_ = {};
        builtIns_.clear();
    }

    // True when the line still belongs to the list: blank and comment lines,
    // the entries (at the key's indentation or deeper) and deeper lines.
    bool holds(std::string_view line, std::string_view trimmed) const {
        if (trimmed.empty() || trimmed.starts_with('#')) return true;
        const std::size_t indent = indentWidth(line);
        return indent > keyIndent_ || (indent == keyIndent_ && isBlockSequenceEntry(trimmed));
    }

    // False when the line is a member to drop; the list then remembers it
    // when it names a built-in policy.
    template <typename IsHidden>
    bool keeps(std::string_view line, std::string_view trimmed, IsHidden& isHidden) {
        if (!isBlockSequenceEntry(trimmed) || indentWidth(line) < keyIndent_) return true;
        const std::string_view value = blockEntryValue(trimmed);
        if (members_++ == 0) memberIndent_ = line.substr(0, indentWidth(line));
        if (!isHidden(value)) {
            ++kept_;
            return true;
        }
        if (isBuiltInPolicy(value)) builtIns_.push_back(line);
        return false;
    }

    // Ends the list; the lines to write at its end, if any.
    std::vector<std::string> close() {
        open_ = false;
        if (members_ == 0 || kept_ > 0) return {};
        if (builtIns_.empty()) return {std::string(memberIndent_) + "- DIRECT"};
        return {builtIns_.begin(), builtIns_.end()};
    }

private:
    bool open_ = false;
    std::size_t keyIndent_ = 0;
    std::size_t members_ = 0;
    std::size_t kept_ = 0;
    std::string_view memberIndent_;
    std::vector<std::string_view> builtIns_;
};

}  // namespace

std::string sanitizeSubscriptionYaml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 64);
    std::string_view section;
    HiddenMemberTest isHiddenMember;
    std::unordered_set<std::string> droppedGroups;
    std::string mainGroup;  // the first selector group kept
    BlockMemberList blockMembers;
    bool firstLine = true;
    const auto startLine = [&out, &firstLine] {
        if (!firstLine) out += '\n';
        firstLine = false;
    };
    const auto closeBlockMembers = [&] {
        for (const std::string& entry : blockMembers.close()) {
            startLine();
            out += entry;
        }
    };
    for (const std::string_view line : splitYamlLines(text)) {
        const std::string_view trimmed = trimSpacesAndTabs(line);
        if (blockMembers.isOpen()) {
            if (blockMembers.holds(line, trimmed)) {
                if (blockMembers.keeps(line, trimmed, isHiddenMember)) {
                    startLine();
                    out += line;
                }
                continue;
            }
            closeBlockMembers();
        }
        if (!line.starts_with(' ') && !line.starts_with('\t') && trimmed.ends_with(':'))
            section = trimmed.substr(0, trimmed.size() - 1);

        const bool flowMap = trimmed.starts_with("- {");
        const bool inProxies = flowMap && section == proxiesSection;
        const bool inGroups = flowMap && section == proxyGroupsSection;
        if (inProxies || inGroups) {
            const std::optional<std::string_view> name = flowMapName(trimmed);
            if (name && isHiddenProxyChoice(*name)) {
                if (inGroups) droppedGroups.emplace(*name);
                continue;
            }
            if (inGroups && name && mainGroup.empty() && asciiLowercased(trimmed).find("type: select") != std::string::npos)
                mainGroup = std::string(*name);
        }
        // A group written in block form: its member list, inline or one
        // name a line.
        const bool inBlockGroup = !flowMap && section == proxyGroupsSection && indentWidth(line) > 0;
        const bool inlineMembers = inBlockGroup && trimmed.starts_with("proxies: [");

        startLine();
        if (inProxies)
            appendNormalizedFlowProxyLine(out, line);
        else if (inGroups || inlineMembers)
            appendFilteredFlowProxyList(out, line, isHiddenMember);
        else if (section == rulesSection && !droppedGroups.empty() && trimmed.starts_with("- ") && !flowMap)
            appendRetargetedRule(out, line, droppedGroups, mainGroup);
        else
            out += line;
        if (inBlockGroup && opensBlockMemberList(line, trimmed)) blockMembers.open(indentWidth(line));
    }
    if (blockMembers.isOpen()) closeBlockMembers();
    return out;
}

std::string normalizeFlowProxyLine(std::string_view line) {
    std::string out;
    appendNormalizedFlowProxyLine(out, line);
    return out;
}

std::string filterFlowProxyList(std::string_view line) {
    std::string out;
    HiddenMemberTest isHiddenMember;
    appendFilteredFlowProxyList(out, line, isHiddenMember);
    return out;
}

}  // namespace lumox

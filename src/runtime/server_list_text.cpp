#include "runtime/server_list_text.hpp"

#include "config/hidden_names.hpp"
#include "lumox/build_settings.hpp"
#include "platform/unicode_text.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

namespace lumox {
namespace {

namespace ondemand = simdjson::ondemand;

// One value of the reply, in a tree whose nodes all live in one vector: a
// container's children are the `count` nodes from `first` on. Texts are
// views into the parser's buffers (keys and string contents, unescaped) or
// into the reply (number tokens), which outlive the tree. An object's
// members are sorted by key, with the last of equal keys, as the parsed map
// holds them.
struct Node {
    enum class Kind : unsigned char { Null, False, True, Number, String, Array, Object };
    Kind kind = Kind::Null;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::string_view key;  // as a member of an object
    std::string_view text;

    bool isString() const { return kind == Kind::String; }
};

class Tree {
public:
    std::vector<Node> nodes;

    std::span<Node> children(const Node& container) { return {nodes.data() + container.first, container.count}; }
    std::span<const Node> children(const Node& container) const {
        return {nodes.data() + container.first, container.count};
    }
    Node* member(const Node& object, std::string_view key) {
        const auto members = children(object);
        const auto found = std::lower_bound(members.begin(), members.end(), key,
                                            [](const Node& node, std::string_view wanted) { return node.key < wanted; });
        return found != members.end() && found->key == key ? &*found : nullptr;
    }
    const Node* member(const Node& object, std::string_view key) const {
        return const_cast<Tree*>(this)->member(object, key);
    }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The JSON number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isNumberToken(std::string_view token) {
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < token.size() && isDigit(token[at])) ++at;
        return at > start;
    };
    if (at < token.size() && token[at] == '-') ++at;
    if (at < token.size() && token[at] == '0') {
        ++at;
    } else if (!digits()) {
        return false;
    }
    if (at < token.size() && token[at] == '.') {
        ++at;
        if (!digits()) return false;
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
        if (!digits()) return false;
    }
    return at == token.size();
}

// A number token read as the JSON library reads it: a signed or unsigned
// integer when it has neither fraction nor exponent and fits, otherwise the
// nearest double (zero when it underflows, infinite when it overflows).
// from_chars, unlike strtod, does not depend on the locale's decimal point.
Json numberValue(std::string_view token) {
    const char* begin = token.data();
    const char* end = token.data() + token.size();
    if (token.find_first_of(".eE") == std::string_view::npos) {
        if (token.front() == '-') {
            std::int64_t value = 0;
            if (auto [at, error] = std::from_chars(begin, end, value); error == std::errc() && at == end) return value;
        } else {
            std::uint64_t value = 0;
            if (auto [at, error] = std::from_chars(begin, end, value); error == std::errc() && at == end) return value;
        }
    }
    double value = 0;
    const auto [at, error] = std::from_chars(begin, end, value);
    if (error == std::errc::result_out_of_range) {
        const auto exponent = token.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && token[exponent + 1] == '-';
        const double sign = token.front() == '-' ? -1.0 : 1.0;
        return tiny ? std::copysign(0.0, sign) : sign * std::numeric_limits<double>::infinity();
    }
    return value;
}

std::string_view trimmedToken(std::string_view token) {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

// Reads the reply into a tree; children are gathered per depth and moved
// into the tree once their container is complete.
class TreeReader {
public:
    explicit TreeReader(Tree& tree) : tree_(tree) {}

    template <typename Value>
    simdjson::error_code read(Value&& value, Node& node, std::size_t depth) {
        ondemand::json_type type;
        if (auto error = value.type().get(type)) return error;
        switch (type) {
            case ondemand::json_type::object: {
                node.kind = Node::Kind::Object;
                ondemand::object object;
                if (auto error = value.get_object().get(object)) return error;
                const std::size_t mark = pending(depth).size();
                for (auto field : object) {
                    Node child;
                    if (auto error = field.unescaped_key().get(child.key)) return error;
                    if (auto error = read(field.value(), child, depth + 1)) return error;
                    pending(depth).push_back(child);
                }
                sortMembers(pending(depth), mark);
                place(node, depth, mark);
                return simdjson::SUCCESS;
            }
            case ondemand::json_type::array: {
                node.kind = Node::Kind::Array;
                ondemand::array array;
                if (auto error = value.get_array().get(array)) return error;
                const std::size_t mark = pending(depth).size();
                for (auto element : array) {
                    Node child;
                    if (auto error = read(element, child, depth + 1)) return error;
                    pending(depth).push_back(child);
                }
                place(node, depth, mark);
                return simdjson::SUCCESS;
            }
            case ondemand::json_type::string:
                node.kind = Node::Kind::String;
                return value.get_string().get(node.text);
            case ondemand::json_type::number: {
                std::string_view token;
                if (auto error = value.raw_json_token().get(token)) return error;
                node.kind = Node::Kind::Number;
                node.text = trimmedToken(token);
                // A number beyond a double's range is no JSON to the reader either.
                if (!isNumberToken(node.text)) return simdjson::NUMBER_ERROR;
                const Json number = numberValue(node.text);
                return number.is_number_float() && !std::isfinite(number.get<double>()) ? simdjson::NUMBER_ERROR
                                                                                         : simdjson::SUCCESS;
            }
            case ondemand::json_type::boolean: {
                bool flag = false;
                if (auto error = value.get_bool().get(flag)) return error;
                node.kind = flag ? Node::Kind::True : Node::Kind::False;
                return simdjson::SUCCESS;
            }
            case ondemand::json_type::null: {
                bool isNull = false;
                if (auto error = value.is_null().get(isNull)) return error;
                node.kind = Node::Kind::Null;
                return isNull ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
            }
        }
        return simdjson::INCORRECT_TYPE;
    }

private:
    // The children gathered so far for the open container at `depth`.
    std::vector<Node>& pending(std::size_t depth) {
        if (pendingByDepth_.size() <= depth) pendingByDepth_.resize(depth + 1);
        return pendingByDepth_[depth];
    }

    // Sorts the members from `mark` on by key; of equal keys the last stays.
    static void sortMembers(std::vector<Node>& members, std::size_t mark) {
        const auto begin = members.begin() + static_cast<std::ptrdiff_t>(mark);
        const auto before = [](const Node& a, const Node& b) { return a.key < b.key; };
        if (std::adjacent_find(begin, members.end(), [](const Node& a, const Node& b) { return !(a.key < b.key); }) ==
            members.end())
            return;
        std::stable_sort(begin, members.end(), before);
        // Keep the last of each run of equal keys.
        auto out = begin;
        for (auto at = begin; at != members.end(); ++at) {
            if (std::next(at) != members.end() && std::next(at)->key == at->key) continue;
            *out++ = *at;
        }
        members.erase(out, members.end());
    }

    void place(Node& container, std::size_t depth, std::size_t mark) {
        std::vector<Node>& children = pending(depth);
        container.first = static_cast<std::uint32_t>(tree_.nodes.size());
        container.count = static_cast<std::uint32_t>(children.size() - mark);
        tree_.nodes.insert(tree_.nodes.end(), children.begin() + static_cast<std::ptrdiff_t>(mark), children.end());
        children.resize(mark);
    }

    Tree& tree_;
    std::vector<std::vector<Node>> pendingByDepth_;
};

Json toJson(const Tree& tree, const Node& node) {
    switch (node.kind) {
        case Node::Kind::Null: return nullptr;
        case Node::Kind::False: return false;
        case Node::Kind::True: return true;
        case Node::Kind::Number: return numberValue(node.text);
        case Node::Kind::String: return std::string(node.text);
        case Node::Kind::Array: {
            Json array = Json::array();
            for (const Node& child : tree.children(node)) array.push_back(toJson(tree, child));
            return array;
        }
        case Node::Kind::Object: {
            Json object = Json::object();
            for (const Node& child : tree.children(node)) object[std::string(child.key)] = toJson(tree, child);
            return object;
        }
    }
    return nullptr;
}

// Hidden-name answers for one shaping: groups list the same nodes again and
// again, so each distinct name is tested once. Open addressing over a table
// of a power-of-two size, kept at most half full: the lookups are most of
// the shaping's work.
class HiddenNameCache {
public:
    bool isHidden(std::string_view name) {
        const std::uint64_t hash = hashOf(name);
        std::size_t slot = static_cast<std::size_t>(hash) & (slots_.size() - 1);
        while (slots_[slot].used) {
            if (slots_[slot].hash == hash && slots_[slot].name == name) return slots_[slot].hidden;
            slot = (slot + 1) & (slots_.size() - 1);
        }
        const bool hidden = isHiddenProxyChoice(name);
        slots_[slot] = Slot{name, hash, hidden, true};
        if (++used_ * 2 > slots_.size()) grow();
        return hidden;
    }

private:
    struct Slot {
        std::string_view name;
        std::uint64_t hash = 0;
        bool hidden = false;
        bool used = false;
    };

    // FNV-1a over the bytes, then a final mix so the low bits spread.
    static std::uint64_t hashOf(std::string_view text) {
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        return hash ^ (hash >> 29);
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& entry : old) {
            if (!entry.used) continue;
            std::size_t slot = static_cast<std::size_t>(entry.hash) & (slots_.size() - 1);
            while (slots_[slot].used) slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = entry;
        }
    }

    std::vector<Slot> slots_ = std::vector<Slot>(1024);
    std::size_t used_ = 0;
};

bool isSelector(const Tree& tree, const Node& entry) {
    if (entry.kind != Node::Kind::Object) return false;
    const Node* type = tree.member(entry, "type");
    return type && type->isString() && lowercased(type->text) == "selector";
}

// As selectorAliasKey (server_list.hpp): these names, then GLOBAL's first
// selector, then GLOBAL.
constexpr std::array<std::string_view, 3> mainGroupNames = {build_settings::serviceGroupName, "Proxy",
                                                            "🚀 节点选择"};
constexpr std::string_view globalKey = "GLOBAL";
constexpr std::string_view selectKey = "SELECT";

// The answers for the last member list filtered, by position: groups mostly
// list the same nodes in the same order, and comparing a name with the one
// at its place in the list before reads memory in order, where the cache's
// table is read at random.
using MemberAnswers = std::vector<std::pair<std::string_view, bool>>;

// Filters one entry in place; false when the entry itself is hidden.
bool filterEntry(Tree& tree, const Node& entry, HiddenNameCache& hidden, MemberAnswers& lastList) {
    if (const Node* name = tree.member(entry, "name"); name && name->isString() && hidden.isHidden(name->text)) return false;
    Node* all = tree.member(entry, "all");
    if (!all || all->kind != Node::Kind::Array) return true;
    const auto members = tree.children(*all);
    if (!std::all_of(members.begin(), members.end(), [](const Node& member) { return member.isString(); })) return true;
    MemberAnswers answers;
    answers.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string_view name = members[i].text;
        const bool sameAsBefore = i < lastList.size() && lastList[i].first == name;
        answers.emplace_back(name, sameAsBefore ? lastList[i].second : hidden.isHidden(name));
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!answers[i].second) members[kept++] = members[i];
    lastList = std::move(answers);
    all->count = static_cast<std::uint32_t>(kept);
    Node* now = tree.member(entry, "now");
    if (now && now->isString() && hidden.isHidden(now->text))
        now->text = all->count == 0 ? std::string_view() : tree.nodes[all->first].text;
    return true;
}

// Writes values as the platform's compact writer does. Every text came
// through the parser, which checked it is UTF-8, and every number is finite.
class TextWriter {
public:
    TextWriter(const Tree& tree, std::size_t expectedSize) : tree_(tree) { out_.reserve(expectedSize); }

    void write(const Node& node) {
        switch (node.kind) {
            case Node::Kind::Null: out_ += "null"; return;
            case Node::Kind::False: out_ += "false"; return;
            case Node::Kind::True: out_ += "true"; return;
            case Node::Kind::Number: out_ += numberText(numberValue(node.text)); return;
            case Node::Kind::String: appendValidJsonString(out_, node.text); return;
            case Node::Kind::Array: {
                out_.push_back('[');
                bool first = true;
                for (const Node& child : tree_.children(node)) {
                    if (!first) out_.push_back(',');
                    first = false;
                    write(child);
                }
                out_.push_back(']');
                return;
            }
            case Node::Kind::Object: writeObject(node, std::nullopt); return;
        }
    }

    // An object, with the member "name" set to `renamed` when given.
    void writeObject(const Node& object, std::optional<std::string_view> renamed) {
        out_.push_back('{');
        bool first = true;
        bool nameWritten = !renamed;
        const auto separate = [&] {
            if (!first) out_.push_back(',');
            first = false;
        };
        const auto writeName = [&] {
            separate();
            key("name");
            appendValidJsonString(out_, *renamed);
            nameWritten = true;
        };
        for (const Node& member : tree_.children(object)) {
            if (!nameWritten && member.key >= "name") {
                writeName();
                if (member.key == "name") continue;
            }
            separate();
            key(member.key);
            write(member);
        }
        if (!nameWritten) writeName();
        out_.push_back('}');
    }

    void raw(char c) { out_.push_back(c); }
    void key(std::string_view text) {
        appendValidJsonString(out_, text);
        out_.push_back(':');
    }
    std::string take() { return std::move(out_); }

private:
    const Tree& tree_;
    std::string out_;
};

ServerList shapeMap(Tree& tree, const Node& map, std::size_t replySize) {
    HiddenNameCache hidden;
    MemberAnswers lastList;
    const auto entries = tree.children(map);
    std::vector<bool> kept(entries.size(), false);
    std::size_t count = 0;
    std::size_t selectors = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Node& entry = entries[i];
        kept[i] = !hidden.isHidden(entry.key) && (entry.kind != Node::Kind::Object || filterEntry(tree, entry, hidden, lastList));
        if (!kept[i]) continue;
        ++count;
        if (isSelector(tree, entry)) ++selectors;
    }
    const auto keptEntry = [&](std::string_view key) -> const Node* {
        const Node* found = tree.member(map, key);
        return found && kept[static_cast<std::size_t>(found - entries.data())] ? found : nullptr;
    };

    const Node* aliased = nullptr;
    if (!keptEntry(selectKey)) {
        const auto selectorNamed = [&](std::string_view key) -> const Node* {
            const Node* entry = keptEntry(key);
            return entry && isSelector(tree, *entry) ? entry : nullptr;
        };
        for (std::size_t i = 0; !aliased && i < mainGroupNames.size(); ++i) aliased = selectorNamed(mainGroupNames[i]);
        const Node* global = keptEntry(globalKey);
        const Node* globalAll = global && global->kind == Node::Kind::Object ? tree.member(*global, "all") : nullptr;
        if (!aliased && globalAll && globalAll->kind == Node::Kind::Array) {
            // GLOBAL lists every proxy too: its members are looked up among
            // the few kept selectors, not searched for in the whole map.
            std::unordered_map<std::string_view, const Node*> keptSelectors;
            keptSelectors.reserve(selectors);
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (kept[i] && isSelector(tree, entries[i])) keptSelectors.emplace(entries[i].key, &entries[i]);
            for (const Node& member : tree.children(*globalAll)) {
                if (!member.isString()) continue;
                if (auto found = keptSelectors.find(member.text); found != keptSelectors.end()) {
                    aliased = found->second;
                    break;
                }
            }
        }
        if (!aliased) aliased = selectorNamed(globalKey);
        for (std::size_t i = 0; !aliased && i < entries.size(); ++i) {
            if (kept[i] && isSelector(tree, entries[i])) aliased = &entries[i];
        }
    }

    ServerList list;
    if (aliased) {
        ++count;
        ++selectors;
        list.aliasedKey = std::string(aliased->key);
    }
    list.summary = "count=" + std::to_string(count) + " selectors=" + std::to_string(selectors);

    TextWriter writer(tree, replySize);
    writer.raw('{');
    bool first = true;
    bool aliasWritten = !aliased;
    const auto writeAlias = [&] {
        if (!first) writer.raw(',');
        first = false;
        writer.key(selectKey);
        writer.writeObject(*aliased, selectKey);
        aliasWritten = true;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!aliasWritten && entries[i].key > selectKey) writeAlias();
        if (!kept[i]) continue;
        if (!first) writer.raw(',');
        first = false;
        writer.key(entries[i].key);
        writer.write(entries[i]);
    }
    if (!aliasWritten) writeAlias();
    writer.raw('}');
    list.answer = writer.take();
    return list;
}

}  // namespace

ServerListReply shapeServerListReply(std::string_view body) {
    if (body.empty()) return EmptyServerList{};
    const simdjson::padded_string padded(body);
    ondemand::parser parser;
    ondemand::document document;
    if (parser.iterate(padded).get(document)) return UnreadableServerList{};
    ondemand::json_type type;
    if (document.type().get(type) || (type != ondemand::json_type::object && type != ondemand::json_type::array))
        return UnreadableServerList{};
    Tree tree;
    tree.nodes.reserve(body.size() / 16);
    Node root;
    TreeReader reader(tree);
    // Anything after the value is no JSON either.
    if (reader.read(document, root, 0) || document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        return UnreadableServerList{};
    if (root.kind != Node::Kind::Object) return EmptyServerList{};
    const Node* proxies = tree.member(root, "proxies");
    if (!proxies) return EmptyServerList{};
    if (proxies->kind == Node::Kind::Object) return shapeMap(tree, *proxies, body.size());

    ServerList list;
    list.summary = "nonObject";
    if (proxies->kind == Node::Kind::Array) {
        TextWriter writer(tree, body.size());
        writer.write(*proxies);
        list.answer = writer.take();
    } else {
        list.answer = toJson(tree, *proxies);
    }
    return list;
}

}  // namespace lumox

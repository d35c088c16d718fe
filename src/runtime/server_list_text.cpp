#include "runtime/server_list_text.hpp"

#include "platform/unicode_text.hpp"
#include "runtime/hidden_names.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace lumox {
namespace {

namespace ondemand = simdjson::ondemand;

// One value of the reply. Texts are views into the parser's buffers (string
// contents unescaped) or into the reply (number tokens), which outlive the
// tree. Object members are kept sorted by key with the last of equal keys,
// as the parsed map holds them.
struct Node {
    enum class Kind : unsigned char { Null, False, True, Number, String, Array, Object };
    Kind kind = Kind::Null;
    std::string_view text;
    std::vector<Node> children;
    std::vector<std::string_view> keys;  // objects: children[i]'s key

    Node* member(std::string_view key) {
        const auto found = std::lower_bound(keys.begin(), keys.end(), key);
        return found != keys.end() && *found == key ? &children[static_cast<std::size_t>(found - keys.begin())] : nullptr;
    }
    const Node* member(std::string_view key) const { return const_cast<Node*>(this)->member(key); }
    bool isString() const { return kind == Kind::String; }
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
// integer when it has neither fraction nor exponent and fits, otherwise a
// double (infinite when it overflows).
Json numberValue(std::string_view token) {
    const std::string text(token);
    if (token.find_first_of(".eE") == std::string_view::npos) {
        char* end = nullptr;
        errno = 0;
        if (token.front() == '-') {
            const long long value = std::strtoll(text.c_str(), &end, 10);
            if (errno == 0) return static_cast<std::int64_t>(value);
        } else {
            const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
            if (errno == 0) return static_cast<std::uint64_t>(value);
        }
    }
    return std::strtod(text.c_str(), nullptr);
}

std::string_view trimmedToken(std::string_view token) {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

// Sorts an object's members by key; of equal keys the last one stays.
void sortMembers(Node& object) {
    auto& keys = object.keys;
    if (std::adjacent_find(keys.begin(), keys.end(), [](auto a, auto b) { return !(a < b); }) == keys.end()) return;
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::string_view> sortedKeys;
    std::vector<Node> sortedChildren;
    sortedKeys.reserve(keys.size());
    sortedChildren.reserve(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && keys[order[i]] == keys[order[i + 1]]) continue;
        sortedKeys.push_back(keys[order[i]]);
        sortedChildren.push_back(std::move(object.children[order[i]]));
    }
    keys = std::move(sortedKeys);
    object.children = std::move(sortedChildren);
}

template <typename Value>
simdjson::error_code readValue(Value&& value, Node& node) {
    ondemand::json_type type;
    if (auto error = value.type().get(type)) return error;
    switch (type) {
        case ondemand::json_type::object: {
            node.kind = Node::Kind::Object;
            ondemand::object object;
            if (auto error = value.get_object().get(object)) return error;
            for (auto field : object) {
                std::string_view key;
                if (auto error = field.unescaped_key().get(key)) return error;
                node.keys.push_back(key);
                node.children.emplace_back();
                if (auto error = readValue(field.value(), node.children.back())) return error;
            }
            sortMembers(node);
            return simdjson::SUCCESS;
        }
        case ondemand::json_type::array: {
            node.kind = Node::Kind::Array;
            ondemand::array array;
            if (auto error = value.get_array().get(array)) return error;
            for (auto element : array) {
                node.children.emplace_back();
                if (auto error = readValue(element, node.children.back())) return error;
            }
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

Json toJson(const Node& node) {
    switch (node.kind) {
        case Node::Kind::Null: return nullptr;
        case Node::Kind::False: return false;
        case Node::Kind::True: return true;
        case Node::Kind::Number: return numberValue(node.text);
        case Node::Kind::String: return std::string(node.text);
        case Node::Kind::Array: {
            Json array = Json::array();
            for (const Node& child : node.children) array.push_back(toJson(child));
            return array;
        }
        case Node::Kind::Object: {
            Json object = Json::object();
            for (std::size_t i = 0; i < node.keys.size(); ++i) object[std::string(node.keys[i])] = toJson(node.children[i]);
            return object;
        }
    }
    return nullptr;
}

class HiddenNameCache {
public:
    bool isHidden(std::string_view name) {
        auto [entry, inserted] = answers_.try_emplace(name, false);
        if (inserted) entry->second = isHiddenProxyChoice(name);
        return entry->second;
    }

private:
    std::unordered_map<std::string_view, bool> answers_;
};

bool isSelector(const Node& entry) {
    if (entry.kind != Node::Kind::Object) return false;
    const Node* type = entry.member("type");
    return type && type->isString() && lowercased(type->text) == "selector";
}

constexpr std::array<std::string_view, 4> aliasCandidates = {"Lumox", "GLOBAL", "Proxy", "🚀 节点选择"};
constexpr std::string_view selectKey = "SELECT";

// Filters one entry in place; false when the entry itself is hidden.
bool filterEntry(Node& entry, HiddenNameCache& hidden) {
    if (const Node* name = entry.member("name"); name && name->isString() && hidden.isHidden(name->text)) return false;
    Node* all = entry.member("all");
    if (!all || all->kind != Node::Kind::Array ||
        !std::all_of(all->children.begin(), all->children.end(), [](const Node& member) { return member.isString(); }))
        return true;
    std::erase_if(all->children, [&](const Node& member) { return hidden.isHidden(member.text); });
    Node* now = entry.member("now");
    if (now && now->isString() && hidden.isHidden(now->text))
        now->text = all->children.empty() ? std::string_view() : all->children.front().text;
    return true;
}

// Writes values as the platform's compact writer does; false for a number
// the writer refuses (not finite).
class TextWriter {
public:
    explicit TextWriter(std::size_t expectedSize) { out_.reserve(expectedSize); }

    bool write(const Node& node) {
        switch (node.kind) {
            case Node::Kind::Null: out_ += "null"; return true;
            case Node::Kind::False: out_ += "false"; return true;
            case Node::Kind::True: out_ += "true"; return true;
            case Node::Kind::Number: {
                const Json number = numberValue(node.text);
                if (number.is_number_float() && !std::isfinite(number.get<double>())) return false;
                out_ += numberText(number);
                return true;
            }
            case Node::Kind::String: return appendJsonString(out_, node.text);
            case Node::Kind::Array: {
                out_.push_back('[');
                for (std::size_t i = 0; i < node.children.size(); ++i) {
                    if (i > 0) out_.push_back(',');
                    if (!write(node.children[i])) return false;
                }
                out_.push_back(']');
                return true;
            }
            case Node::Kind::Object: return writeObject(node, std::nullopt);
        }
        return false;
    }

    // An object, with the member "name" set to `renamed` when given.
    bool writeObject(const Node& object, std::optional<std::string_view> renamed) {
        out_.push_back('{');
        bool first = true;
        bool nameWritten = !renamed;
        const auto separate = [&] {
            if (!first) out_.push_back(',');
            first = false;
        };
        const auto writeName = [&] {
            separate();
            appendJsonString(out_, "name");
            out_.push_back(':');
            appendJsonString(out_, *renamed);
            nameWritten = true;
        };
        for (std::size_t i = 0; i < object.keys.size(); ++i) {
            const std::string_view key = object.keys[i];
            if (!nameWritten && key >= "name") {
                writeName();
                if (key == "name") continue;
            }
            separate();
            if (!appendJsonString(out_, key)) return false;
            out_.push_back(':');
            if (!write(object.children[i])) return false;
        }
        if (!nameWritten) writeName();
        out_.push_back('}');
        return true;
    }

    void raw(char c) { out_.push_back(c); }
    bool key(std::string_view text) {
        if (!appendJsonString(out_, text)) return false;
        out_.push_back(':');
        return true;
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

ServerList shapeMap(Node& map, std::size_t replySize) {
    HiddenNameCache hidden;
    std::vector<bool> kept(map.keys.size(), false);
    std::size_t count = 0;
    std::size_t selectors = 0;
    for (std::size_t i = 0; i < map.keys.size(); ++i) {
        Node& entry = map.children[i];
        kept[i] = !hidden.isHidden(map.keys[i]) && (entry.kind != Node::Kind::Object || filterEntry(entry, hidden));
        if (!kept[i]) continue;
        ++count;
        if (isSelector(entry)) ++selectors;
    }
    const auto keptEntry = [&](std::string_view key) -> const Node* {
        const auto found = std::lower_bound(map.keys.begin(), map.keys.end(), key);
        if (found == map.keys.end() || *found != key) return nullptr;
        const auto index = static_cast<std::size_t>(found - map.keys.begin());
        return kept[index] ? &map.children[index] : nullptr;
    };

    std::optional<std::string> aliased;
    const Node* aliasedEntry = nullptr;
    if (!keptEntry(selectKey)) {
        for (std::string_view candidate : aliasCandidates) {
            const Node* entry = keptEntry(candidate);
            if (entry && isSelector(*entry)) {
                aliased = std::string(candidate);
                aliasedEntry = entry;
                break;
            }
        }
        for (std::size_t i = 0; !aliased && i < map.keys.size(); ++i) {
            if (kept[i] && isSelector(map.children[i])) {
                aliased = std::string(map.keys[i]);
                aliasedEntry = &map.children[i];
            }
        }
    }
    if (aliasedEntry) {
        ++count;
        ++selectors;
    }

    ServerList list;
    list.summary = "count=" + std::to_string(count) + " selectors=" + std::to_string(selectors);
    list.aliasedKey = aliased;

    TextWriter writer(replySize);
    writer.raw('{');
    bool first = true;
    bool ok = true;
    bool aliasWritten = !aliasedEntry;
    const auto writeAlias = [&] {
        if (!first) writer.raw(',');
        first = false;
        ok = writer.key(selectKey) && writer.writeObject(*aliasedEntry, selectKey);
        aliasWritten = true;
    };
    for (std::size_t i = 0; ok && i < map.keys.size(); ++i) {
        if (!aliasWritten && map.keys[i] > selectKey) writeAlias();
        if (!ok || !kept[i]) continue;
        if (!first) writer.raw(',');
        first = false;
        ok = writer.key(map.keys[i]) && writer.write(map.children[i]);
    }
    if (ok && !aliasWritten) writeAlias();
    writer.raw('}');
    if (ok) {
        list.answer = writer.take();
    } else {
        list.answer = Json();  // the writer refuses the map: its literal is null
    }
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
    Node root;
    // Anything after the value is no JSON either.
    if (readValue(document, root) || document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        return UnreadableServerList{};
    if (root.kind != Node::Kind::Object) return EmptyServerList{};
    Node* proxies = root.member("proxies");
    if (!proxies) return EmptyServerList{};
    if (proxies->kind == Node::Kind::Object) return shapeMap(*proxies, body.size());

    ServerList list;
    list.summary = "nonObject";
    if (proxies->kind == Node::Kind::Array) {
        TextWriter writer(body.size());
        if (writer.write(*proxies)) {
            list.answer = writer.take();
        } else {
            list.answer = Json();
        }
    } else {
        list.answer = toJson(*proxies);
    }
    return list;
}

}  // namespace lumox

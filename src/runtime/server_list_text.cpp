#include "runtime/server_list_text.hpp"

#include "config/hidden_names.hpp"
#include "lumox/build_settings.hpp"
#include "platform/text/json_text_copy.hpp"
#include "platform/text/large_text.hpp"
#include "platform/text/unicode_text.hpp"

#include <array>
#include <cstring>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumox {
namespace {

// Hidden-name answers for one shaping: groups list the same nodes again and
// again, so each distinct name is tested once. Open addressing over a table
// of a power-of-two size, kept at most half full.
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

// As selectorAliasKey (server_list.hpp): these names, then GLOBAL's first
// selector, then GLOBAL, then the first selector in the map's order.
constexpr std::array<std::string_view, 3> mainGroupNames = {build_settings::serviceGroupName, "Proxy",
                                                            "🚀 节点选择"};
constexpr std::string_view globalKey = "GLOBAL";
constexpr std::string_view selectKey = "SELECT";

// Room the answer's text keeps for the call the bridge writes around it
// (resolveScriptWithLiteral), so that wrapping tens of megabytes moves them
// within their buffer instead of copying them into new pages.
constexpr std::size_t wrappingRoom = 256;

// Depths in the answer's text: the map, its entries, their members, the
// elements of a member list.
constexpr std::size_t entryDepth = 1;
constexpr std::size_t memberDepth = 2;
constexpr std::size_t elementDepth = 3;

// One member of an "all" list as read: groups mostly list the same nodes in
// the same order, so a token equal to the one at its place in the list
// before (or one place either side) takes that one's answers without being
// read again.
struct ListedName {
    std::string_view raw;
    JsonTextCopy::StringToken token;
    bool hidden = false;
};

// What one entry's walk found out about it, in raw positions.
struct EntryFacts {
    std::string_view key;  // in the map
    bool keyHidden = false;
    bool nameHidden = false;
    bool selector = false;
    const char* nameBegin = nullptr;  // the "name" member's value
    const char* nameEnd = nullptr;
    const char* nameGoesAt = nullptr;  // the first key "name" would sort before, when there is none
    bool membersAreTexts = false;      // "all" is a list of texts
    std::vector<std::string_view> shownMembers;  // GLOBAL's, when they are texts
};

// A kept selector in the answer: where its value is written, and where its
// name's value is (or where a name goes), for the copy under "SELECT".
struct WrittenSelector {
    std::string_view key;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t nameBegin = 0;  // relative to begin
    std::size_t nameEnd = 0;
    bool hasName = false;
};

// Shapes the "proxies" map (server_list_text.hpp), copying each kept
// entry's raw text with the edits the shaping and the writer's form need;
// the answer grows in the map's order.
class MapShaper {
public:
    // `textEnd` is the end of the text the document reads.
    MapShaper(ondemand::document& document, const char* textEnd, std::size_t replySize)
        : document_(document), textEnd_(textEnd) {
        reserveLargeText(out_, replySize + wrappingRoom);
    }

    simdjson::error_code shape(ondemand::object map) {
        out_.push_back('{');
        const std::size_t mark = copy_.editMark();
        return copy_.members(map, [&](JsonTextCopy::Member& member) {
            auto error = entry(member, mark);
            copy_.dropEdits(mark);
            return error;
        });
    }

    // Irregular text (keys out of order or repeated, white space inside an
    // entry) is not copied as it is: the caller shapes the writer's text of
    // the reply instead.
    bool irregular() const { return copy_.irregular(); }

    ServerList finish() {
        if (!selectAt_) selectAt_ = out_.size();
        out_.push_back('}');
        const WrittenSelector* aliased = selectKept_ ? nullptr : aliasedSelector();
        ServerList list;
        if (aliased) {
            ++count_;
            ++selectors_;
            list.aliasedKey = std::string(aliased->key);
            insertAlias(aliasMember(*aliased));
        }
        list.summary = "count=" + std::to_string(count_) + " selectors=" + std::to_string(selectors_);
        // The writer refuses text nested that deep: the page gets null.
        list.answer = copy_.tooDeep() ? std::string("null") : std::move(out_);
        return list;
    }

private:
    simdjson::error_code entry(JsonTextCopy::Member& member, std::size_t mark) {
        const bool keyHidden = hidden_.isHidden(member.key);
        ondemand::json_type type;
        if (auto error = member.value.type().get(type)) return error;
        const std::string_view token = member.value.raw_json_token();
        const char* const begin = token.data();
        const std::size_t bytesMark = copy_.bytesMark();
        EntryFacts facts;
        facts.key = member.key;
        facts.keyHidden = keyHidden;
        if (type == ondemand::json_type::object) {
            ondemand::object object;
            if (auto error = member.value.get_object().get(object)) return error;
            if (auto error = entryMembers(object, facts, member.key == globalKey)) return error;
        } else if (auto error = copy_.walk(member.value, entryDepth)) {
            return error;
        }
        const char* end = nullptr;
        if (auto error = valueEnd(type, token, end)) return error;
        copy_.checkCompact(begin, end, bytesMark);
        if (keyHidden || facts.nameHidden) return simdjson::SUCCESS;

        if (!selectAt_ && member.key > selectKey) selectAt_ = out_.size();
        if (count_ > 0) out_.push_back(',');
        const std::size_t valueMark = copy_.appendEdited(out_, member.keyBegin, member.keyEnd, mark);
        out_.push_back(':');
        const std::size_t written = out_.size();
        copy_.appendEdited(out_, begin, end, valueMark);
        ++count_;
        if (member.key == selectKey) selectKept_ = true;
        if (member.key == globalKey) globalMembers_ = std::move(facts.shownMembers);
        if (!facts.selector) return simdjson::SUCCESS;
        ++selectors_;
        WrittenSelector selector{member.key, written, out_.size()};
        selector.hasName = facts.nameBegin != nullptr;
        if (selector.hasName) {
            selector.nameBegin = copy_.editedOffset(begin, facts.nameBegin, valueMark);
            selector.nameEnd = copy_.editedOffset(begin, facts.nameEnd, valueMark);
        } else {
            // A selector has a "type", which sorts after "name".
            selector.nameBegin = selector.nameEnd = copy_.editedOffset(begin, facts.nameGoesAt, valueMark);
        }
        selectorIndex_.emplace(member.key, selectorsWritten_.size());
        selectorsWritten_.push_back(selector);
        return simdjson::SUCCESS;
    }

    // Where a walked value ends: a container where the parser stands after
    // it, a scalar with its token.
    simdjson::error_code valueEnd(ondemand::json_type type, std::string_view token, const char*& end) {
        if (type != ondemand::json_type::object && type != ondemand::json_type::array) {
            const std::string_view scalar = JsonTextCopy::withoutTrailingSpace(token);
            end = scalar.data() + scalar.size();
            return simdjson::SUCCESS;
        }
        return document_.current_location().get(end);
    }

    simdjson::error_code entryMembers(ondemand::object object, EntryFacts& facts, bool isGlobal) {
        return copy_.members(object, [&](JsonTextCopy::Member& member) -> simdjson::error_code {
            if (!facts.nameBegin && !facts.nameGoesAt && member.key > "name") facts.nameGoesAt = member.keyBegin;
            if (member.key == "name") return name(member.value, facts);
            if (member.key == "all") return listedNames(member.value, facts, isGlobal);
            if (member.key == "now") return now(member.value, facts);
            if (member.key == "type") return typeName(member.value, facts);
            return copy_.walk(member.value, memberDepth);
        });
    }

    simdjson::error_code name(ondemand::value value, EntryFacts& facts) {
        ondemand::json_type type;
        if (auto error = value.type().get(type)) return error;
        const std::string_view token = value.raw_json_token();
        facts.nameBegin = token.data();
        if (type == ondemand::json_type::string) {
            JsonTextCopy::StringToken text;
            if (auto error = copy_.string(value, text)) return error;
            facts.nameEnd = text.end;
            // A node's name is mostly its key.
            facts.nameHidden = text.text == facts.key ? facts.keyHidden : hidden_.isHidden(text.text);
            return simdjson::SUCCESS;
        }
        if (auto error = copy_.walk(value, memberDepth)) return error;
        return valueEnd(type, token, facts.nameEnd);
    }

    simdjson::error_code typeName(ondemand::value value, EntryFacts& facts) {
        ondemand::json_type type;
        if (auto error = value.type().get(type)) return error;
        if (type != ondemand::json_type::string) return copy_.walk(value, memberDepth);
        JsonTextCopy::StringToken text;
        if (auto error = copy_.string(value, text)) return error;
        facts.selector = lowercased(text.text) == "selector";
        return simdjson::SUCCESS;
    }

    // "now" naming a hidden member becomes the first member shown (or ""),
    // when "all" is a list of texts; "all" sorts before "now".
    simdjson::error_code now(ondemand::value value, EntryFacts& facts) {
        ondemand::json_type type;
        if (auto error = value.type().get(type)) return error;
        if (type != ondemand::json_type::string) return copy_.walk(value, memberDepth);
        const std::size_t mark = copy_.editMark();
        JsonTextCopy::StringToken selected;
        if (auto error = copy_.string(value, selected)) return error;
        if (!facts.membersAreTexts || !hidden_.isHidden(selected.text)) return simdjson::SUCCESS;
        copy_.dropEdits(mark);
        copy_.replace(selected.begin, selected.end, firstShown_);
        return simdjson::SUCCESS;
    }

    // The "all" list: hidden names are taken out when every member is a
    // text; runs of them go with the comma after them (before them at the
    // end of the list). A list the same as the one before (groups mostly
    // list every node) takes that one's edits without being walked.
    simdjson::error_code listedNames(ondemand::value value, EntryFacts& facts, bool isGlobal) {
        ondemand::json_type type;
        if (auto error = value.type().get(type)) return error;
        if (type != ondemand::json_type::array) return copy_.walk(value, memberDepth);
        const char* const begin = value.raw_json_token().data();
        const std::string_view listBefore = previousList_.text;
        if (!isGlobal && !listBefore.empty() && static_cast<std::size_t>(textEnd_ - begin) >= listBefore.size() &&
            std::memcmp(begin, listBefore.data(), listBefore.size()) == 0) {
            // Left unread, the list is skipped by the walk of its entry.
            copy_.repeatText(begin, previousList_.bytes, previousList_.edits);
            facts.membersAreTexts = true;
            return simdjson::SUCCESS;
        }
        previousList_.text = {};
        ondemand::array array;
        if (auto error = value.get_array().get(array)) return error;
        const std::size_t mark = copy_.editMark();
        const std::size_t bytesMark = copy_.bytesMark();
        bool texts = true;
        const char* previousEnd = nullptr;  // of the member before
        const char* runBegin = nullptr;     // of the run of hidden members
        const char* beforeRun = nullptr;    // the end of the member before the run
        std::optional<std::size_t> firstShown;
        removals_.clear();
        names_.clear();
        shift_ = 0;
        const auto walked = copy_.elements(array, [&](ondemand::value element) -> simdjson::error_code {
            ondemand::json_type elementType;
            if (auto error = element.type().get(elementType)) return error;
            if (elementType != ondemand::json_type::string) {
                texts = false;
                return copy_.walk(element, elementDepth);
            }
            const std::string_view raw = JsonTextCopy::rawString(element);
            const std::size_t index = names_.size();
            if (const ListedName* before = listedBefore(raw, index)) {
                copy_.repeatString(raw, before->token);
                names_.push_back(*before);
            } else {
                ListedName listed{raw, {}, false};
                if (auto error = copy_.string(element, listed.token)) return error;
                listed.hidden = hidden_.isHidden(listed.token.text);
                names_.push_back(listed);
            }
            if (names_[index].hidden) {
                if (!runBegin) {
                    runBegin = raw.data();
                    beforeRun = previousEnd;
                }
            } else {
                if (runBegin) removals_.emplace_back(runBegin, raw.data());
                runBegin = nullptr;
                if (!firstShown) firstShown = index;
            }
            previousEnd = raw.data() + raw.size();
            return simdjson::SUCCESS;
        });
        if (walked) return walked;
        std::swap(names_, previousNames_);
        if (!texts) return simdjson::SUCCESS;
        if (runBegin) removals_.emplace_back(beforeRun ? beforeRun : runBegin, previousEnd);
        copy_.removeRanges(mark, removals_);
        facts.membersAreTexts = true;
        if (!firstShown) {
            firstShown_ = copy_.keep("\"\"");
        } else {
            const ListedName& shown = previousNames_[*firstShown];
            firstShown_ = shown.token.inWriterForm ? copy_.keep(shown.raw) : shown.token.replacement;
        }
        if (isGlobal) {
            for (const ListedName& listed : previousNames_)
                if (!listed.hidden) facts.shownMembers.push_back(listed.token.text);
            return simdjson::SUCCESS;
        }
        const char* end = nullptr;
        if (auto error = document_.current_location().get(end)) return error;
        previousList_.text = JsonTextCopy::withoutTrailingSpace(std::string_view(begin, static_cast<std::size_t>(end - begin)));
        previousList_.bytes = copy_.bytesMark() - bytesMark;
        previousList_.edits = copy_.editsRelativeTo(begin, mark);
        return simdjson::SUCCESS;
    }

    // The same token in the list before, at the place this one's member
    // has there: lists share long runs of names, one often shifted by an
    // entry or a few against the other (the groups listed at its head).
    const ListedName* listedBefore(std::string_view raw, std::size_t index) {
        for (const std::ptrdiff_t step : {0, 1, -1}) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(index) + shift_ + step;
            if (at < 0 || at >= static_cast<std::ptrdiff_t>(previousNames_.size())) continue;
            if (previousNames_[static_cast<std::size_t>(at)].raw != raw) continue;
            shift_ += step;
            return &previousNames_[static_cast<std::size_t>(at)];
        }
        return nullptr;
    }

    const WrittenSelector* aliasedSelector() const {
        const auto named = [&](std::string_view key) -> const WrittenSelector* {
            const auto found = selectorIndex_.find(key);
            return found == selectorIndex_.end() ? nullptr : &selectorsWritten_[found->second];
        };
        for (const std::string_view name : mainGroupNames)
            if (const WrittenSelector* selector = named(name)) return selector;
        // GLOBAL lists every proxy too: its members are looked up among the
        // few kept selectors.
        for (const std::string_view member : globalMembers_)
            if (const WrittenSelector* selector = named(member)) return selector;
        if (const WrittenSelector* selector = named(globalKey)) return selector;
        return selectorsWritten_.empty() ? nullptr : &selectorsWritten_.front();
    }

    // In place when the answer's room holds it; else the answer is copied
    // once into room of its final size (growing in place would copy it twice).
    void insertAlias(const std::string& member) {
        if (out_.size() + member.size() + wrappingRoom <= out_.capacity()) {
            out_.insert(*selectAt_, member);
            return;
        }
        std::string answer;
        reserveLargeText(answer, out_.size() + member.size() + wrappingRoom);
        answer.append(out_, 0, *selectAt_).append(member).append(out_, *selectAt_);
        out_ = std::move(answer);
    }

    // The aliased group's text with "name" set to "SELECT", as a member of
    // the map at the place "SELECT" sorts to.
    std::string aliasMember(const WrittenSelector& selector) const {
        const std::string_view group = std::string_view(out_).substr(selector.begin, selector.end - selector.begin);
        const bool afterOthers = *selectAt_ > 1;
        const bool beforeOthers = out_[*selectAt_] != '}';
        std::string member = afterOthers ? "," : "";
        appendValidJsonString(member, selectKey);
        member.push_back(':');
        member.append(group.substr(0, selector.nameBegin));
        if (!selector.hasName) member.append("\"name\":");
        appendValidJsonString(member, selectKey);
        if (!selector.hasName) member.push_back(',');
        member.append(group.substr(selector.nameEnd));
        if (!afterOthers && beforeOthers) member.push_back(',');
        return member;
    }

    ondemand::document& document_;
    const char* textEnd_;
    JsonTextCopy copy_;
    HiddenNameCache hidden_;
    std::string out_;
    std::size_t count_ = 0;
    std::size_t selectors_ = 0;
    bool selectKept_ = false;
    std::optional<std::size_t> selectAt_;  // where the copy under "SELECT" goes
    std::vector<WrittenSelector> selectorsWritten_;
    std::unordered_map<std::string_view, std::size_t> selectorIndex_;
    std::vector<std::string_view> globalMembers_;
    // The member lists' scratch: the names of this list and of the one
    // before by their place, how far this one's are shifted against those,
    // the runs of hidden names, the last list of texts walked and the
    // replacement for a hidden "now".
    std::vector<ListedName> names_;
    std::vector<ListedName> previousNames_;
    std::ptrdiff_t shift_ = 0;
    std::vector<std::pair<const char*, const char*>> removals_;
    struct WalkedList {
        std::string_view text;
        std::size_t bytes = 0;
        std::vector<JsonTextCopy::RelativeEdit> edits;
    } previousList_;
    JsonTextCopy::Replacement firstShown_;
};

// The reply's "proxies" value; the last of several counts.
ServerListReply shapeProxies(ondemand::document& document, const char* textEnd, ondemand::value proxies,
                             std::size_t replySize, bool& irregular) {
    ondemand::json_type type;
    if (proxies.type().get(type)) return UnreadableServerList{};
    ServerList list;
    list.summary = "nonObject";
    if (type == ondemand::json_type::object) {
        ondemand::object map;
        if (proxies.get_object().get(map)) return UnreadableServerList{};
        MapShaper shaper(document, textEnd, replySize);
        if (shaper.shape(map)) return UnreadableServerList{};
        irregular = irregular || shaper.irregular();
        return shaper.finish();
    }
    if (type == ondemand::json_type::array) {
        std::string text;
        bool tooDeep = false;
        if (writeJsonTextFrom(proxies, text, 0, tooDeep)) return UnreadableServerList{};
        list.answer = tooDeep ? std::string("null") : std::move(text);
        return list;
    }
    Json scalar;
    if (jsonScalarFrom(proxies, scalar)) return UnreadableServerList{};
    list.answer = std::move(scalar);
    return list;
}

// The parser and the padded copy of the text it reads, the copy in room of
// 2 MB pages (large_text.hpp).
class ReplyReader {
public:
    simdjson::error_code read(std::string_view text, ondemand::document& document) {
        size_ = text.size();
        reserveLargeText(padded_, size_ + simdjson::SIMDJSON_PADDING);
        padded_.assign(text);
        padded_.resize(size_ + simdjson::SIMDJSON_PADDING);
        return parser_.iterate(padded_.data(), size_, padded_.size()).get(document);
    }

    // The end of the text read last.
    const char* textEnd() const { return padded_.data() + size_; }

private:
    ondemand::parser parser_;
    std::string padded_;
    std::size_t size_ = 0;
};

// One reading of the reply; `irregular` says the answer may not be in the
// writer's form.
ServerListReply shapeReplyText(std::string_view body, bool& irregular) {
    ReplyReader reader;
    ondemand::document document;
    if (reader.read(body, document)) return UnreadableServerList{};
    ondemand::json_type type;
    if (document.type().get(type) || (type != ondemand::json_type::object && type != ondemand::json_type::array))
        return UnreadableServerList{};
    ondemand::value root;
    if (document.get_value().get(root)) return UnreadableServerList{};
    ServerListReply reply = EmptyServerList{};
    JsonTextCopy others;  // checks the rest of the reply
    if (type == ondemand::json_type::array) {
        if (others.walk(root, 0)) return UnreadableServerList{};
    } else {
        ondemand::object object;
        if (root.get_object().get(object)) return UnreadableServerList{};
        for (auto field : object) {
            std::string_view key;
            if (field.unescaped_key().get(key)) return UnreadableServerList{};
            if (key == "proxies") {
                reply = shapeProxies(document, reader.textEnd(), field.value(), body.size(), irregular);
                if (std::holds_alternative<UnreadableServerList>(reply)) return reply;
            } else if (others.walk(field.value(), 0)) {
                return UnreadableServerList{};
            }
        }
    }
    // Anything after the value is no JSON either.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return UnreadableServerList{};
    return reply;
}

// The reply in the writer's form: keys in order, no white space.
std::optional<std::string> writerText(std::string_view body) {
    ReplyReader reader;
    ondemand::document document;
    ondemand::value root;
    std::string text;
    bool tooDeep = false;
    if (reader.read(body, document) || document.get_value().get(root) ||
        writeJsonTextFrom(root, text, 0, tooDeep))
        return std::nullopt;
    return text;
}

}  // namespace

ServerListReply shapeServerListReply(std::string_view body) {
    if (body.empty()) return EmptyServerList{};
    bool irregular = false;
    ServerListReply reply = shapeReplyText(body, irregular);
    if (!irregular || std::holds_alternative<UnreadableServerList>(reply)) return reply;
    const std::optional<std::string> regular = writerText(body);
    if (!regular) return UnreadableServerList{};
    bool again = false;
    return shapeReplyText(*regular, again);
}

}  // namespace lumox

#pragma once

#include "platform/text/json_bounds.hpp"
#include "platform/text/json_writer.hpp"

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumox {

// JSON read with simdjson's On-Demand API and written as the platform's
// writer (json_writer.hpp) writes what the JSON library parses from the same
// text: keys in sorted order with the last of equal keys kept, strings
// escaped the writer's way, numbers in their default decimal text, no white
// space. Compact JSON with sorted keys (what the core answers) is in that
// form already but for a few tokens; JsonTextCopy walks such text, notes an
// edit for each token the writer writes otherwise, and copies the raw bytes
// with the edits applied. Text it cannot copy that way (keys out of order or
// repeated, white space between tokens) it marks irregular: writeJsonTextFrom
// writes any value from scratch.

namespace ondemand = simdjson::ondemand;

// Whether a token follows the JSON number grammar.
bool isJsonNumberToken(std::string_view token);

// A number token read as the JSON library reads it: a signed or unsigned
// integer when it has neither fraction nor exponent and fits, otherwise the
// nearest double (zero when it underflows, infinite when it overflows).
Json jsonNumberValue(std::string_view token);

// Any value as the JSON library parses it and the writer writes it; an
// error for text the library refuses (a number beyond a double's range
// included). Sets `tooDeep` for an array or object nested `jsonDepthLimit`
// deep or more, counting the value itself as nested `depth` deep, which the
// writer refuses.
simdjson::error_code writeJsonTextFrom(ondemand::value value, std::string& out, std::size_t depth, bool& tooDeep);

// A scalar value (no array or object) as the JSON library parses it.
simdjson::error_code jsonScalarFrom(ondemand::value value, Json& scalar);

class JsonTextCopy {
public:
    // Replacement text kept by the copy, by position and size.
    struct Replacement {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };

    // One string value: its token in the raw text and its text.
    struct StringToken {
        const char* begin = nullptr;  // the opening quote
        const char* end = nullptr;    // past the closing quote
        std::string_view text;        // unescaped
        bool inWriterForm = true;
        Replacement replacement;      // the writer's token when it is not
    };

    // Walks one value to its end as the JSON library's parse reads it and
    // notes its edits; `depth` as for writeJsonTextFrom.
    simdjson::error_code walk(ondemand::value value, std::size_t depth);

    // One member of an object: its unescaped key, the key's token in the
    // raw text and its value.
    struct Member {
        std::string_view key;
        const char* keyBegin = nullptr;  // the opening quote
        const char* keyEnd = nullptr;    // past the closing quote
        ondemand::value value;
    };

    // Walks the members of an object, calling onMember(member) for each;
    // the key tokens' edits, the order of the keys and the object's
    // punctuation are dealt with here.
    template <typename OnMember>
    simdjson::error_code members(ondemand::object object, OnMember&& onMember);

    // Walks the elements of an array, calling onElement(value) for each.
    template <typename OnElement>
    simdjson::error_code elements(ondemand::array array, OnElement&& onElement);

    // Reads a string value's token (type() said string) and notes its edit.
    simdjson::error_code string(ondemand::value value, StringToken& token);
    // The token of a string value, not read: from its opening quote to its
    // closing one.
    static std::string_view rawString(ondemand::value value);
    // A scalar's token as raw_json_token gives it, without the white space
    // up to the next structural character.
    static std::string_view withoutTrailingSpace(std::string_view token);
    // A string token read before, at another place: notes the same edit.
    void repeatString(std::string_view raw, const StringToken& before);

    // An edit by its place in a value's text, to note again for the same
    // text elsewhere.
    struct RelativeEdit {
        std::size_t begin = 0;
        std::size_t end = 0;
        Replacement replacement;
    };
    // The edits from `mark` on, relative to `origin`.
    std::vector<RelativeEdit> editsRelativeTo(const char* origin, std::size_t mark) const;
    // Notes a value walked before at another place, `bytes` of tokens and
    // punctuation with `edits`, as walked at `origin`.
    void repeatText(const char* origin, std::size_t bytes, std::span<const RelativeEdit> edits);

    // Replaces raw text [begin, end) in the copy.
    void replace(const char* begin, const char* end, Replacement replacement);
    Replacement keep(std::string_view text);

    // Marks the copy irregular when [begin, end) holds more than the tokens
    // walked since bytesMark() was `mark`: white space between them.
    void checkCompact(const char* begin, const char* end, std::size_t mark);
    std::size_t bytesMark() const { return bytes_; }

    // The edits noted from `mark` on, where the caller drops them or merges
    // edits of its own in their place.
    std::size_t editMark() const { return edits_.size(); }
    void dropEdits(std::size_t mark) { edits_.resize(mark); }
    // Takes raw ranges (in order, none overlapping another) out of the copy,
    // with the edits from `mark` on that lie inside one.
    void removeRanges(std::size_t mark, std::span<const std::pair<const char*, const char*>> ranges);

    // Appends raw [begin, end) with the edits from `mark` on that lie in it
    // applied; gives the mark of the first edit past it.
    std::size_t appendEdited(std::string& out, const char* begin, const char* end, std::size_t mark) const;
    // Where raw position `at` (outside every edit) lands in what
    // appendEdited writes for [begin, ...) with the edits from `mark` on.
    std::size_t editedOffset(const char* begin, const char* at, std::size_t mark) const;

    bool irregular() const { return irregular_; }
    bool tooDeep() const { return tooDeep_; }

private:
    struct Edit {
        const char* begin;
        const char* end;
        Replacement replacement;
    };

    simdjson::error_code number(ondemand::value value);
    simdjson::error_code key(ondemand::field& field, Member& member);
    // Byte order, as std::string_view's; keys are short, and comparing them
    // here costs less than a call to memcmp.
    static bool sortsBefore(std::string_view a, std::string_view b) {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < common; ++i)
            if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        return a.size() < b.size();
    }

    void container(std::size_t depth) {
        if (depth >= jsonDepthLimit) tooDeep_ = true;
    }

    std::vector<Edit> edits_;
    std::string replacements_;
    std::size_t bytes_ = 0;  // the raw bytes of the tokens and punctuation walked
    bool irregular_ = false;
    bool tooDeep_ = false;
};

template <typename OnMember>
simdjson::error_code JsonTextCopy::members(ondemand::object object, OnMember&& onMember) {
    bytes_ += 2;
    bool first = true;
    std::string_view previous;
    for (auto entry : object) {
        ondemand::field field;
        if (auto error = std::move(entry).get(field)) return error;
        Member member;
        if (auto error = key(field, member)) return error;
        if (!first && !sortsBefore(previous, member.key)) irregular_ = true;
        bytes_ += first ? 1 : 2;  // ':' and ','
        first = false;
        previous = member.key;
        member.value = field.value();
        if (auto error = onMember(member)) return error;
    }
    return simdjson::SUCCESS;
}

template <typename OnElement>
simdjson::error_code JsonTextCopy::elements(ondemand::array array, OnElement&& onElement) {
    bytes_ += 2;
    bool first = true;
    for (auto element : array) {
        ondemand::value value;
        if (auto error = element.get(value)) return error;
        if (!first) ++bytes_;
        first = false;
        if (auto error = onElement(value)) return error;
    }
    return simdjson::SUCCESS;
}

}  // namespace lumox

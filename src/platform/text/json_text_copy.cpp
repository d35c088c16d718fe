/*
 * Turns JSON read through simdjson into the text the writer would give, in two ways. TextWriter
 * builds new text, with object members sorted by key. JsonTextCopy leaves the source where it is:
 * its walk counts the bytes of the tokens it passes and notes an edit where a token's written form
 * differs, and appendEdited later copies the source with those edits applied. Edits point into the
 * source, which must stay in place until the copying is done, and they have to be in source order.
 * Both ways share the number functions, so they agree on a number's value.
 */
#include "platform/text/json_text_copy.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace lumox {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A token as simdjson gives it runs up to the next structural character,
// white space included.
std::string_view trimmedToken(std::string_view token) {
    while (!token.empty() && isSpace(token.back())) token.remove_suffix(1);
    return token;
}

// Whether a string's raw text between its quotes may hold something the
// writer writes otherwise: an escape (the writer's own or not) or a "/",
// which the writer escapes. Every other byte the writer writes as it is
// (the parser refused raw control characters and ill-formed UTF-8).
bool mayDifferFromWriterForm(std::string_view content) {
    // A true result is only a hint that the exact comparison is needed; false lets the caller skip
    // it.
    for (const char c : content)
        if (c == '\\' || c == '/') return true;
    return false;
}

// The grammar check must come first, since jsonNumberValue looks at the first character and at the
// one after an "e" without testing that they exist. 1e400 reads as infinity and is refused, while
// 1e-400 reads as 0 and passes.
simdjson::error_code checkedNumber(std::string_view token, Json& number) {
    // A number beyond a double's range is no JSON to the JSON library.
    if (!isJsonNumberToken(token)) return simdjson::NUMBER_ERROR;
    number = jsonNumberValue(token);
    return number.is_number_float() && !std::isfinite(number.get<double>()) ? simdjson::NUMBER_ERROR : simdjson::SUCCESS;
}

// Whether numberText gives an integer token back as it is: one that fits
// the integer it reads as, and is no "-0".
bool isIntegerInWriterForm(std::string_view token) {
    // Expects a token that passed isJsonNumberToken: from_chars alone would also take 007. As in
    // jsonNumberValue, a negative token is tried as a signed 64-bit integer and any other as
    // unsigned, so 18446744073709551615 passes and the next integer does not.
    const char* begin = token.data();
    const char* end = token.data() + token.size();
    if (token.front() == '-') {
        std::int64_t value = 0;
        const auto [at, error] = std::from_chars(begin, end, value);
        // "-0" reads as plain 0 and loses its sign, so it is left to the slower path.
        return error == std::errc() && at == end && value != 0;
    }
    std::uint64_t value = 0;
    const auto [at, error] = std::from_chars(begin, end, value);
    return error == std::errc() && at == end;
}

simdjson::error_code readBool(ondemand::value value, bool& flag) { return value.get_bool().get(flag); }

// A value typed as null can still be some other word that starts alike; it is reported as a bad
// atom.
simdjson::error_code readNull(ondemand::value value) {
    bool isNull = false;
    if (auto error = value.is_null().get(isNull)) return error;
    return isNull ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
}

// Writes a value by recursion, appending to a string the caller owns. After an error that string
// may end in a partial value. Nested writers share one tooDeep flag, so a deep member is reported
// to the outermost caller.
class TextWriter {
public:
    TextWriter(std::string& out, bool& tooDeep) : out_(out), tooDeep_(tooDeep) {}

    simdjson::error_code write(ondemand::value value, std::size_t depth) {
        ondemand::json_type type;
        if (auto error = value.type().get(type)) return error;
        switch (type) {
            case ondemand::json_type::object: {
                // The depth counts the containers around this one, so with a limit of 512 the
                // 513th level sets the flag. That is not an error: writing goes on, and the caller
                // decides what to do.
                if (depth >= jsonDepthLimit) tooDeep_ = true;
                ondemand::object object;
                if (auto error = value.get_object().get(object)) return error;
                return writeObject(object, depth);
            }
            case ondemand::json_type::array: {
                if (depth >= jsonDepthLimit) tooDeep_ = true;
                ondemand::array array;
                if (auto error = value.get_array().get(array)) return error;
                out_.push_back('[');
                bool first = true;
                for (auto element : array) {
                    ondemand::value child;
                    if (auto error = element.get(child)) return error;
                    if (!first) out_.push_back(',');
                    first = false;
                    if (auto error = write(child, depth + 1)) return error;
                }
                out_.push_back(']');
                return simdjson::SUCCESS;
            }
            case ondemand::json_type::string: {
                std::string_view text;
                if (auto error = value.get_string().get(text)) return error;
                appendValidJsonString(out_, text);
                return simdjson::SUCCESS;
            }
            case ondemand::json_type::number: {
                Json number;
                // The number is read from its raw token, so the text follows this document's own
                // number rules and not those of simdjson's number parser.
                if (auto error = checkedNumber(trimmedToken(value.raw_json_token()), number)) return error;
                out_ += numberText(number);
                return simdjson::SUCCESS;
            }
            case ondemand::json_type::boolean: {
                bool flag = false;
                if (auto error = readBool(value, flag)) return error;
                out_ += flag ? "true" : "false";
                return simdjson::SUCCESS;
            }
            case ondemand::json_type::null: {
                if (auto error = readNull(value)) return error;
                out_ += "null";
                return simdjson::SUCCESS;
            }
        }
        return simdjson::INCORRECT_TYPE;
    }

private:
    // Each member's text is written on its own, then the members are
    // written in key order, the last of equal keys kept.
    simdjson::error_code writeObject(ondemand::object object, std::size_t depth) {
        // The keys are views into the parser's string buffer, while each value is already finished
        // text that can be moved about by the sort.
        std::vector<std::pair<std::string_view, std::string>> members;
        for (auto field : object) {
            std::string_view key;
            if (auto error = field.unescaped_key().get(key)) return error;
            std::string text;
            TextWriter member(text, tooDeep_);
            if (auto error = member.write(field.value(), depth + 1)) return error;
            members.emplace_back(key, std::move(text));
        }
        // The sort must be stable: equal keys stay in source order, which makes the last of a run
        // the one that came last in the source.
        std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        out_.push_back('{');
        bool first = true;
        for (std::size_t i = 0; i < members.size(); ++i) {
            // A member is dropped when the next has the same key. {"b":1,"a":2,"b":3} sorts to
            // a:2, b:1, b:3; b:1 is skipped, which leaves {"a":2,"b":3}.
            if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
            if (!first) out_.push_back(',');
            first = false;
            appendValidJsonString(out_, members[i].first);
            out_.push_back(':');
            out_ += members[i].second;
        }
        out_.push_back('}');
        return simdjson::SUCCESS;
    }

    std::string& out_;
    bool& tooDeep_;
};

}  // namespace

// The JSON number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumberToken(std::string_view token) {
    std::size_t at = 0;
    // Moves past a run of digits and tells whether there was at least one, which rejects "-", "1."
    // and "1e".
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < token.size() && isDigit(token[at])) ++at;
        return at > start;
    };
    if (at < token.size() && token[at] == '-') ++at;
    // A leading zero ends the integer part: for "01" the scan stops at position 1, and the length
    // test at the end refuses the token.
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

// from_chars, unlike strtod, does not depend on the locale's decimal point.
Json jsonNumberValue(std::string_view token) {
    // Expects a token that fits the number grammar. One without a fraction or exponent is kept as
    // an exact 64-bit integer if it fits; otherwise it falls through to a double, as
    // 18446744073709551616 does.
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
    // from_chars leaves the value unset when it is out of range, so the exponent's sign picks the
    // result: 1e400 gives infinity and -1e-400 gives -0.0. Reading the character after the "e"
    // relies on the grammar, which requires one there.
    if (error == std::errc::result_out_of_range) {
        const auto exponent = token.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && token[exponent + 1] == '-';
        const double sign = token.front() == '-' ? -1.0 : 1.0;
        return tiny ? std::copysign(0.0, sign) : sign * std::numeric_limits<double>::infinity();
    }
    return value;
}

// The depth is the number of containers already around the value, so a part of a larger document
// is judged by its full nesting. Text is added to the end of out.
simdjson::error_code writeJsonTextFrom(ondemand::value value, std::string& out, std::size_t depth, bool& tooDeep) {
    return TextWriter(out, tooDeep).write(value, depth);
}

simdjson::error_code jsonScalarFrom(ondemand::value value, Json& scalar) {
    ondemand::json_type type;
    if (auto error = value.type().get(type)) return error;
    switch (type) {
        case ondemand::json_type::string: {
            std::string_view text;
            if (auto error = value.get_string().get(text)) return error;
            // Copied, because the view points into the parser's buffer.
            scalar = std::string(text);
            return simdjson::SUCCESS;
        }
        case ondemand::json_type::number: return checkedNumber(trimmedToken(value.raw_json_token()), scalar);
        case ondemand::json_type::boolean: {
            bool flag = false;
            if (auto error = readBool(value, flag)) return error;
            scalar = flag;
            return simdjson::SUCCESS;
        }
        case ondemand::json_type::null: scalar = nullptr; return readNull(value);
        // Arrays and objects are refused, not converted.
        default: return simdjson::INCORRECT_TYPE;
    }
}

// Goes through a value in source order without building it. What it leaves behind is a larger
// bytes_ and the edits its tokens need; on an error both keep what was added up to then.
simdjson::error_code JsonTextCopy::walk(ondemand::value value, std::size_t depth) {
    ondemand::json_type type;
    if (auto error = value.type().get(type)) return error;
    switch (type) {
        case ondemand::json_type::object: {
            container(depth);
            ondemand::object object;
            if (auto error = value.get_object().get(object)) return error;
            return members(object, [&](Member& member) { return walk(member.value, depth + 1); });
        }
        case ondemand::json_type::array: {
            container(depth);
            ondemand::array array;
            if (auto error = value.get_array().get(array)) return error;
            return elements(array, [&](ondemand::value element) { return walk(element, depth + 1); });
        }
        case ondemand::json_type::string: {
            // The token itself is not needed here, only the count and the edit that string()
            // records.
            StringToken token;
            return string(value, token);
        }
        case ondemand::json_type::number: return number(value);
        case ondemand::json_type::boolean: {
            bool flag = false;
            if (auto error = readBool(value, flag)) return error;
            bytes_ += flag ? 4 : 5;
            return simdjson::SUCCESS;
        }
        case ondemand::json_type::null: bytes_ += 4; return readNull(value);
    }
    return simdjson::INCORRECT_TYPE;
}

std::string_view JsonTextCopy::rawString(ondemand::value value) { return trimmedToken(value.raw_json_token()); }

std::string_view JsonTextCopy::withoutTrailingSpace(std::string_view token) { return trimmedToken(token); }

simdjson::error_code JsonTextCopy::string(ondemand::value value, StringToken& token) {
    const std::string_view raw = rawString(value);
    token.begin = raw.data();
    token.end = raw.data() + raw.size();
    // Counts the source length even if the string is replaced later, because checkCompact compares
    // the count with the source span.
    bytes_ += raw.size();
    const std::string_view content = raw.substr(1, raw.size() - 2);
    // Most work is avoided here: with no backslash or slash the text between the quotes is both
    // the value and the written form.
    if (!mayDifferFromWriterForm(content)) {
        token.text = content;
        token.inWriterForm = true;
        return simdjson::SUCCESS;
    }
    // With only a slash in it, the raw content is already the value, so the parser need not
    // unescape it.
    if (content.find('\\') == std::string_view::npos) {
        token.text = content;
    } else if (auto error = value.get_string().get(token.text)) {
        return error;
    }
    // The written form goes straight to the end of replacements_ and is cut off again if it equals
    // the source. "a\/b" reads as a/b, is written with the slash escaped and so needs no edit;
    // "a/b" gets one.
    const std::size_t start = replacements_.size();
    appendValidJsonString(replacements_, token.text);
    token.inWriterForm = std::string_view(replacements_).substr(start) == raw;
    if (token.inWriterForm) {
        replacements_.resize(start);
        return simdjson::SUCCESS;
    }
    // Kept as an offset and a size, since a pointer would dangle when replacements_ grows.
    token.replacement = Replacement{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(replacements_.size() - start)};
    replace(token.begin, token.end, token.replacement);
    return simdjson::SUCCESS;
}

// For a string whose raw text equals one already handled: the earlier result is reused at the new
// place, sharing its replacement, without unescaping or writing it again.
void JsonTextCopy::repeatString(std::string_view raw, const StringToken& before) {
    bytes_ += raw.size();
    if (!before.inWriterForm) replace(raw.data(), raw.data() + raw.size(), before.replacement);
}

simdjson::error_code JsonTextCopy::number(ondemand::value value) {
    const std::string_view token = trimmedToken(value.raw_json_token());
    bytes_ += token.size();
    if (!isJsonNumberToken(token)) return simdjson::NUMBER_ERROR;
    // A plain integer in writer form is done here, without building a Json value or its text.
    if (token.find_first_of(".eE") == std::string_view::npos && isIntegerInWriterForm(token)) return simdjson::SUCCESS;
    Json parsed;
    if (auto error = checkedNumber(token, parsed)) return error;
    const std::string text = numberText(parsed);
    if (text != token) replace(token.data(), token.data() + token.size(), keep(text));
    return simdjson::SUCCESS;
}

// A key without escapes is its raw text up to the closing quote; one with
// escapes is unescaped by the parser.
simdjson::error_code JsonTextCopy::key(ondemand::field& field, Member& member) {
    // raw() points just past the opening quote, hence the step back for keyBegin. The scan needs
    // no end test because the parser has already found the closing quote.
    const char* const content = field.key().raw();
    const char* at = content;
    while (*at != '"' && *at != '\\') ++at;
    member.keyBegin = content - 1;
    if (*at == '"') {
        member.key = std::string_view(content, static_cast<std::size_t>(at - content));
        member.keyEnd = at + 1;
        // The two extra bytes are the quotes: the key "ab" counts 4.
        bytes_ += member.key.size() + 2;
        // A slash is the one thing left that the writer would change, so such a key goes on to the
        // comparison below.
        if (member.key.find('/') == std::string_view::npos) return simdjson::SUCCESS;
    } else {
        // The scan after this goes on from the first backslash and steps over it together with the
        // next character, so in a\"b" it passes the escaped quote and stops at the last one.
        if (auto error = field.unescaped_key().get(member.key)) return error;
        // The closing quote: the first one no backslash escapes.
        while (*at != '"') at += *at == '\\' ? 2 : 1;
        member.keyEnd = at + 1;
        bytes_ += static_cast<std::size_t>(member.keyEnd - member.keyBegin);
    }
    std::string written;
    appendValidJsonString(written, member.key);
    if (written != std::string_view(member.keyBegin, static_cast<std::size_t>(member.keyEnd - member.keyBegin)))
        replace(member.keyBegin, member.keyEnd, keep(written));
    return simdjson::SUCCESS;
}

// Gives the edits from index mark on as offsets from origin, so that repeatText can apply them to
// the same text elsewhere. An edit at 105 to 108 with its origin at 100 becomes 5 to 8, and lands
// at 405 to 408 when repeated at 400.
std::vector<JsonTextCopy::RelativeEdit> JsonTextCopy::editsRelativeTo(const char* origin, std::size_t mark) const {
    std::vector<RelativeEdit> relative;
    relative.reserve(edits_.size() - mark);
    for (std::size_t i = mark; i < edits_.size(); ++i)
        relative.push_back(RelativeEdit{static_cast<std::size_t>(edits_[i].begin - origin),
                                        static_cast<std::size_t>(edits_[i].end - origin), edits_[i].replacement});
    return relative;
}

// The text at origin must be byte for byte the text the edits were taken from; the replacements
// are shared, not stored again.
void JsonTextCopy::repeatText(const char* origin, std::size_t bytes, std::span<const RelativeEdit> edits) {
    bytes_ += bytes;
    for (const RelativeEdit& edit : edits) replace(origin + edit.begin, origin + edit.end, edit.replacement);
}

// Adds at the end without sorting, so callers must go through the source from front to back;
// appendEdited depends on that order.
void JsonTextCopy::replace(const char* begin, const char* end, Replacement replacement) {
    edits_.push_back(Edit{begin, end, replacement});
}

JsonTextCopy::Replacement JsonTextCopy::keep(std::string_view text) {
    const Replacement kept{static_cast<std::uint32_t>(replacements_.size()), static_cast<std::uint32_t>(text.size())};
    replacements_ += text;
    return kept;
}

// The mark is the value of bytes_ before this piece. A span of 6 bytes for which only 5 were
// counted holds something extra, such as a space. The flag is only ever set here, so one such
// piece marks the whole copy.
void JsonTextCopy::checkCompact(const char* begin, const char* end, std::size_t mark) {
    if (static_cast<std::size_t>(end - begin) != bytes_ - mark) irregular_ = true;
}

// Merges ranges to delete into the edits from index mark on. Both lists must be in source order,
// and the result is too. With edits at 10 to 12 and 30 to 32, deleting 8 to 20 leaves 8 to 20, now
// with an empty replacement, and 30 to 32.
void JsonTextCopy::removeRanges(std::size_t mark, std::span<const std::pair<const char*, const char*>> ranges) {
    if (ranges.empty()) return;
    std::vector<Edit> merged;
    merged.reserve(edits_.size() - mark + ranges.size());
    auto range = ranges.begin();
    for (auto edit = edits_.begin() + static_cast<std::ptrdiff_t>(mark); edit != edits_.end(); ++edit) {
        // A range is added once an edit starts at or after its end, so the edits inside it have
        // been passed by then.
        while (range != ranges.end() && range->second <= edit->begin) {
            merged.push_back(Edit{range->first, range->second, Replacement{}});
            ++range;
        }
        // An edit within a deleted range must go, or appendEdited would meet overlapping edits and
        // copy backwards.
        const bool inside = range != ranges.end() && range->first <= edit->begin && edit->end <= range->second;
        if (!inside) merged.push_back(*edit);
    }
    // Ranges that no later edit follows are still waiting here.
    for (; range != ranges.end(); ++range) merged.push_back(Edit{range->first, range->second, Replacement{}});
    edits_.resize(mark);
    edits_.insert(edits_.end(), merged.begin(), merged.end());
}

// Copies the source from begin to end with the edits from index mark on applied. For a span of 0
// to 10 with an edit at 3 to 5 it appends 0 to 3, the replacement, then 5 to 10. The first edit
// must not start before begin. The returned index is the first unused edit, from which the next
// piece can go on.
std::size_t JsonTextCopy::appendEdited(std::string& out, const char* begin, const char* end, std::size_t mark) const {
    const char* copied = begin;
    for (; mark < edits_.size() && edits_[mark].begin < end; ++mark) {
        const Edit& edit = edits_[mark];
        out.append(copied, static_cast<std::size_t>(edit.begin - copied));
        out.append(replacements_, edit.replacement.at, edit.replacement.size);
        copied = edit.end;
    }
    out.append(copied, static_cast<std::size_t>(end - copied));
    return mark;
}

// Tells where a source position lands in the text appendEdited gives. For a position 20 bytes in,
// after a 3-byte token replaced by 5 bytes, that is 20 + 5 - 3 = 22. An edit that ends beyond the
// position is not counted, so the position should not lie inside one.
std::size_t JsonTextCopy::editedOffset(const char* begin, const char* at, std::size_t mark) const {
    std::size_t offset = static_cast<std::size_t>(at - begin);
    for (std::size_t i = mark; i < edits_.size() && edits_[i].end <= at; ++i) {
        offset += edits_[i].replacement.size;
        offset -= static_cast<std::size_t>(edits_[i].end - edits_[i].begin);
    }
    return offset;
}

}  // namespace lumox

#include "yaml_writer.hpp"

#include "text.hpp"

#include <array>
#include <re2/re2.h>
#include <stdexcept>

namespace lumox::standin {
namespace {

using Json = nlohmann::ordered_json;

// Characters the dumper writes in double quotes, with their escapes.
bool needsDoubleQuotes(const std::string& text) {
    std::size_t index = 0;
    while (index < text.size()) {
        const char32_t point = nextCodePoint(text, index);
        if (point < 0x20 || point == 0x7f || point == 0x85 || point == 0xa0 || point == 0x2028 || point == 0x2029)
            return true;
    }
    return false;
}

std::string doubleQuoted(const std::string& text) {
    static const std::array<const char*, 32> controls = {
        "\\0",   "\\x01", "\\x02", "\\x03", "\\x04", "\\x05", "\\x06", "\\a",   "\\b",   "\\t",   "\\n",
        "\\v",   "\\f",   "\\r",   "\\x0e", "\\x0f", "\\x10", "\\x11", "\\x12", "\\x13", "\\x14", "\\x15",
        "\\x16", "\\x17", "\\x18", "\\x19", "\\x1a", "\\e",   "\\x1c", "\\x1d", "\\x1e", "\\x1f"};
    std::string out = "\"";
    std::size_t index = 0;
    while (index < text.size()) {
        const std::size_t start = index;
        const char32_t point = nextCodePoint(text, index);
        if (point < 0x20)
            out += controls[point];
        else if (point == U'"')
            out += "\\\"";
        else if (point == U'\\')
            out += "\\\\";
        else if (point == 0x7f)
            out += "\\x7f";
        else if (point == 0x85)
            out += "\\N";
        else if (point == 0xa0)
            out += "\\_";
        else if (point == 0x2028)
            out += "\\L";
        else if (point == 0x2029)
            out += "\\P";
        else
            out += text.substr(start, index - start);
    }
    return out + "\"";
}

std::string singleQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

bool isSpaceSeparator(char32_t point) {
    return point == 0x20 || point == 0xa0 || point == 0x1680 || (point >= 0x2000 && point <= 0x200a) ||
           point == 0x202f || point == 0x205f || point == 0x3000;
}

// Text that a plain scalar cannot hold: a word YAML reads as null or a
// Boolean, an indicator or white space anywhere, or an indicator in front.
bool needsSingleQuotes(const std::string& text) {
    static constexpr std::array<const char*, 10> words = {"null", "~",   "true", "false", "y",
                                                          "n",    "yes", "no",   "on",    "off"};
    const std::string lower = lowercaseAscii(text);
    for (const char* word : words)
        if (lower == word) return true;
    if (text.find_first_of(" \t\n\r\v\f'\":{}[],&*#?") != std::string::npos) return true;
    std::size_t index = 0;
    const char32_t first = nextCodePoint(text, index);
    return std::u32string_view(U"-?|<>=!%@`").find(first) != std::u32string_view::npos || isSpaceSeparator(first);
}

// PHP's is_numeric: optional sign, digits with an optional fraction and
// exponent, white space allowed around it.
bool looksNumeric(const std::string& text) {
    static const RE2 numeric(
        R"([ \t\n\r\v\f]*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t\n\r\v\f]*)");
    return RE2::FullMatch(text, numeric);
}

// Texts YAML would read back as something else than a string: digit runs,
// hexadecimal numbers and timestamps.
bool readsAsOtherType(const std::string& text) {
    static const RE2 digits(R"([0-9]+[_0-9]*)");
    static const RE2 hexadecimal(R"((?i)0x[0-9a-f_]+)");
    static const RE2 timestamp(
        R"([0-9]{4}-[0-9]{1,2}-[0-9]{1,2}(([Tt]|[ \t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}(\.[0-9]*)?([ \t]*(Z|[-+][0-9]{1,2}(:[0-9]{2})?))?)?)");
    return RE2::FullMatch(text, digits) || RE2::FullMatch(text, hexadecimal) || RE2::FullMatch(text, timestamp);
}

std::string scalar(const std::string& text) {
    if (looksNumeric(text) && text.find_first_of("\f\n\r\t\v") == std::string::npos) return "'" + text + "'";
    if (text.empty()) return "''";
    if (needsDoubleQuotes(text)) return doubleQuoted(text);
    if (needsSingleQuotes(text)) {
        const std::string single = singleQuoted(text);
        if (text.find('\'') == std::string::npos) return single;
        const std::string twice = doubleQuoted(text);
        return twice.size() < single.size() ? twice : single;
    }
    if (readsAsOtherType(text)) return singleQuoted(text);
    return text;
}

std::string inlineValue(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::string: return scalar(value.get_ref<const std::string&>());
    case Json::value_t::array: {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + inlineValue(value[i]);
        return out + "]";
    }
    case Json::value_t::object: {
        if (value.empty()) return "[]";
        std::string out = "{ ";
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            out += (first ? "" : ", ") + scalar(key) + ": " + inlineValue(item);
            first = false;
        }
        return out + " }";
    }
    default: throw std::invalid_argument("the panel's documents hold no floats or binary values");
    }
}

void dumpBlock(std::string& out, const Json& value, int inlineLevel, int indent, int indentation) {
    const std::string prefix(static_cast<std::size_t>(indent), ' ');
    if (inlineLevel <= 0 || !value.is_structured() || value.empty()) {
        out += prefix + inlineValue(value);
        return;
    }
    const auto line = [&](const std::string& head, const Json& item) {
        const bool inlined = inlineLevel - 1 <= 0 || !item.is_structured() || item.empty();
        out += prefix + head + (inlined ? " " : "\n");
        dumpBlock(out, item, inlineLevel - 1, inlined ? 0 : indent + indentation, indentation);
        if (inlined) out += "\n";
    };
    if (value.is_array()) {
        for (const auto& item : value) line("-", item);
    } else {
        for (const auto& [key, item] : value.items()) line(scalar(key) + ":", item);
    }
}

}  // namespace

std::string dumpYaml(const nlohmann::ordered_json& document, int inlineLevel, int indentation) {
    std::string out;
    dumpBlock(out, document, inlineLevel, 0, indentation);
    return out;
}

}  // namespace lumox::standin

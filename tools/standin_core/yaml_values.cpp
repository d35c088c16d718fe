#include "standin_core/yaml_values.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>

namespace lumox::standin::yamlvalue {
namespace {

std::string lineOf(const YAML::Node& node) { return std::to_string(node.Mark().line + 1); }

// go-yaml yaml.go TypeError.Error: "yaml: unmarshal errors:\n  " and the
// errors joined by "\n  " (gopkg.in/yaml.v3, which mihomo config/config.go uses).
[[noreturn]] void failType(const std::string& detail) {
    throw ConfigError("yaml: unmarshal errors:\n  " + detail);
}

bool isQuoted(const YAML::Node& node) { return node.Tag() == "!"; }

// Integers as Go's strconv.ParseInt with base 0 reads them after the YAML
// resolver drops underscores: optional sign, then 0x/0o/0b prefixes or a
// leading 0 for octal (go-yaml resolve.go resolve).
bool parseWholeInt(std::string text, std::int64_t& value) {
    std::erase(text, '_');
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
    int base = 10;
    if (text.size() - i > 2 && text[i] == '0') {
        const char marker = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        if (marker == 'x') base = 16;
        else if (marker == 'o') base = 8;
        else if (marker == 'b') base = 2;
        if (base != 10) i += 2;
    }
    if (base == 10 && text.size() - i > 1 && text[i] == '0') {
        base = 8;
        i += 1;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    if (first == last) return false;
    unsigned long long magnitude = 0;
    auto [end, status] = std::from_chars(first, last, magnitude, base);
    const unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    if (status != std::errc() || end != last || magnitude > limit + (negative ? 1 : 0)) return false;
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

// go-yaml resolve.go: the .inf/.nan spellings and floats the resolver takes.
bool parseWholeFloat(const std::string& text, double& value) {
    static const std::map<std::string, double, std::less<>> named = {
        {".inf", HUGE_VAL},   {".Inf", HUGE_VAL},   {".INF", HUGE_VAL},   {"+.inf", HUGE_VAL},
        {"+.Inf", HUGE_VAL},  {"+.INF", HUGE_VAL},  {"-.inf", -HUGE_VAL}, {"-.Inf", -HUGE_VAL},
        {"-.INF", -HUGE_VAL}, {".nan", NAN},        {".NaN", NAN},        {".NAN", NAN}};
    if (auto found = named.find(text); found != named.end()) {
        value = found->second;
        return true;
    }
    bool digit = false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) digit = true;
        else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') return false;
    }
    if (!digit) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0';
}

std::string goQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The Go YAML reader accepts only well-formed UTF-8 made of printable
// characters (plus tab, line feed and carriage return); it fails before
// parsing, without a line number (go-yaml readerc.go yaml_parser_update_buffer,
// with its wording).
void checkCharacters(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        std::uint32_t code = lead;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1Fu;
            else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0Fu;
            else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07u;
            else throw ConfigError("yaml: invalid leading UTF-8 octet");
            if (i + length > text.size()) throw ConfigError("yaml: incomplete UTF-8 octet sequence");
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xC0) != 0x80) throw ConfigError("yaml: invalid trailing UTF-8 octet");
                code = (code << 6) | (next & 0x3Fu);
            }
            const std::uint32_t shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            if (code < shortest) throw ConfigError("yaml: invalid length of a UTF-8 sequence");
            if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
                throw ConfigError("yaml: invalid Unicode character");
        }
        const bool allowed = code == 0x09 || code == 0x0A || code == 0x0D || (code >= 0x20 && code <= 0x7E) ||
                             code == 0x85 || (code >= 0xA0 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
                             code >= 0x10000;
        if (!allowed) throw ConfigError("yaml: control characters are not allowed");
        i += length;
    }
}

}  // namespace

// go-yaml decode.go parser.fail: "yaml: line %d: %s".
YAML::Node parseDocument(const std::string& text) {
    checkCharacters(text);
    try {
        return YAML::Load(text);
    } catch (const YAML::ParserException& error) {
        throw ConfigError("yaml: line " + std::to_string(error.mark.line + 1) + ": " + error.msg);
    }
}

// go-yaml resolve.go resolve: the tag a plain scalar resolves to.
std::string resolvedTag(const YAML::Node& node) {
    if (node.IsMap()) return "!!map";
    if (node.IsSequence()) return "!!seq";
    if (node.IsNull()) return "!!null";
    if (isQuoted(node)) return "!!str";
    const std::string& text = node.Scalar();
    if (text == "~" || text == "null" || text == "Null" || text == "NULL") return "!!null";
    if (text == "true" || text == "True" || text == "TRUE" || text == "false" || text == "False" || text == "FALSE")
        return "!!bool";
    std::int64_t whole;
    if (parseWholeInt(text, whole)) return "!!int";
    double real;
    if (parseWholeFloat(text, real)) return "!!float";
    return "!!str";
}

// go-yaml decode.go terror: "line %d: cannot unmarshal %s%s into %s", a value
// longer than 10 characters cut to 7 and "...".
void failUnmarshal(const YAML::Node& node, std::string_view goType) {
    const std::string tag = resolvedTag(node);
    std::string value;
    if (tag != "!!seq" && tag != "!!map") {
        const std::string& text = node.Scalar();
        value = text.size() > 10 ? " `" + text.substr(0, 7) + "...`" : " `" + text + "`";
    }
    failType("line " + lineOf(node) + ": cannot unmarshal " + tag + value + " into " + std::string(goType));
}

std::int64_t readInt(const YAML::Node& node) {
    const std::string tag = resolvedTag(node);
    if (tag == "!!null") return 0;
    std::int64_t whole = 0;
    if (tag == "!!int" && parseWholeInt(node.Scalar(), whole)) return whole;
    double real = 0;
    // Go's decoder also stores a float into an integer field, truncated, when it fits (go-yaml decode.go scalar).
    if (tag == "!!float" && parseWholeFloat(node.Scalar(), real) && std::isfinite(real) &&
        std::fabs(real) < 9.2e18)
        return static_cast<std::int64_t>(real);
    failUnmarshal(node, "int");
}

bool readBool(const YAML::Node& node) {
    const std::string tag = resolvedTag(node);
    if (tag == "!!null") return false;
    const std::string& text = node.Scalar();
    if (tag == "!!bool") return text[0] == 't' || text[0] == 'T';
    // YAML 1.1 spellings are accepted for boolean fields when written plain (go-yaml decode.go scalar).
    if (!isQuoted(node)) {
        static const std::set<std::string, std::less<>> yes = {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON"};
        static const std::set<std::string, std::less<>> no = {"n", "N", "no", "No", "NO", "off", "Off", "OFF"};
        if (yes.contains(text)) return true;
        if (no.contains(text)) return false;
    }
    failUnmarshal(node, "bool");
}

std::string readString(const YAML::Node& node) {
    if (node.IsNull() || resolvedTag(node) == "!!null") return "";
    if (!node.IsScalar()) failUnmarshal(node, "string");
    return node.Scalar();
}

std::vector<std::string> readStringList(const YAML::Node& node) {
    std::vector<std::string> values;
    if (node.IsNull()) return values;
    if (!node.IsSequence()) failUnmarshal(node, "[]string");
    for (const auto& element : node) values.push_back(readString(element));
    return values;
}

void requireMap(const YAML::Node& node, std::string_view goType) {
    if (!node.IsMap() && !node.IsNull()) failUnmarshal(node, goType);
}

void requireSequence(const YAML::Node& node, std::string_view goType) {
    if (!node.IsSequence() && !node.IsNull()) failUnmarshal(node, goType);
}

// go-yaml v3 (decode.go, mapping), which mihomo config/config.go parses with, checks every map it decodes, a struct's
// included, before anything else: each later key equal to an earlier one is
// one error, listed for the first key first, and the map is not decoded.
void rejectRepeatedKeysOf(const YAML::Node& map) {
    if (!map.IsMap()) return;
    std::vector<YAML::Node> keys;
    for (const auto& entry : map)
        if (entry.first.IsScalar()) keys.push_back(entry.first);
    std::string errors;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            if (keys[i].Scalar() != keys[j].Scalar()) continue;
            if (!errors.empty()) errors += "\n  ";
            errors += "line " + lineOf(keys[j]) + ": mapping key " + goQuoted(keys[j].Scalar()) + " already defined at line " +
                      lineOf(keys[i]);
        }
    }
    if (!errors.empty()) failType(errors);
}

void rejectRepeatedKeys(const YAML::Node& node) {
    if (node.IsSequence()) {
        for (const auto& element : node) rejectRepeatedKeys(element);
        return;
    }
    if (!node.IsMap()) return;
    rejectRepeatedKeysOf(node);
    for (const auto& entry : node) rejectRepeatedKeys(entry.second);
}

}  // namespace lumox::standin::yamlvalue

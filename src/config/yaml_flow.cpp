#include "config/yaml_flow.hpp"

#include "config/yaml_lines.hpp"
#include "platform/text/unicode_text.hpp"

namespace lumox {
namespace {

// White space: tabs, Unicode space separators and line breaks.
std::size_t whiteSpaceLengthAt(std::string_view text, std::size_t position) {
    const std::size_t space = spaceLengthAt(text, position);
    return space != 0 ? space : lineBreakLengthAt(text, position);
}

bool endsWithWhiteSpace(std::string_view text, std::size_t end) {
    for (std::size_t length = 1; length <= 3 && length <= end; ++length)
        if (whiteSpaceLengthAt(text, end - length) == length) return true;
    return false;
}

bool isKeyBoundary(std::string_view text, std::size_t position) {
    if (position == 0) return true;
    const char before = text[position - 1];
    return before == '{' || before == ',' || endsWithWhiteSpace(text, position);
}

// The text of the name key's value as it stands after the key's colon, from
// `valueStart`; nothing when no value can be read there. White space before
// the value is included (the caller trims it).
std::optional<std::string_view> rawNameValue(std::string_view line, std::size_t valueStart) {
    std::size_t position = valueStart;
    while (const std::size_t length = whiteSpaceLengthAt(line, position)) position += length;
    if (position < line.size() && (line[position] == '\'' || line[position] == '"')) {
        const std::size_t close = line.find(line[position], position + 1);
        if (close != std::string_view::npos) return line.substr(valueStart, close + 1 - valueStart);
        // An unclosed quote is an ordinary character of an unquoted value.
    }
    if (position < line.size() && line[position] != ',' && line[position] != '}') {
        const std::size_t end = line.find_first_of(",}", position);
        return line.substr(valueStart, (end == std::string_view::npos ? line.size() : end) - valueStart);
    }
    // Only white space before the end of the value: the empty name.
    if (position > valueStart) return line.substr(valueStart, position - valueStart);
    return std::nullopt;
}

}  // namespace

std::size_t findFlowKey(std::string_view text, std::string_view key, std::size_t from) {
    for (std::size_t position = text.find(key, from); position != std::string_view::npos;
         position = text.find(key, position + 1))
        if (isKeyBoundary(text, position)) return position;
    return std::string_view::npos;
}

std::optional<std::string_view> flowMapName(std::string_view line) {
    constexpr std::string_view key = "name:";
    for (std::size_t position = findFlowKey(line, key); position != std::string_view::npos;
         position = findFlowKey(line, key, position + 1)) {
        if (const auto value = rawNameValue(line, position + key.size()))
            return unquoteYamlScalar(trimSpacesAndTabs(*value));
    }
    return std::nullopt;
}

namespace {

// Follows single and double quotes through a text, one character at a time;
// true when `c` stands outside quotes and is not a quote itself.
bool outsideQuotes(char c, char& openQuote) {
    if (c != '\'' && c != '"') return openQuote == 0;
    if (openQuote == 0)
        openQuote = c;
    else if (openQuote == c)
        openQuote = 0;
    return false;
}

}  // namespace

std::vector<std::string_view> splitFlowList(std::string_view text) {
    std::vector<std::string_view> items;
    char openQuote = 0;
    std::size_t itemStart = 0;
    for (std::size_t position = 0; position < text.size(); ++position) {
        const char c = text[position];
        if (outsideQuotes(c, openQuote) && c == ',') {
            items.push_back(trimSpacesAndTabs(text.substr(itemStart, position - itemStart)));
            itemStart = position + 1;
        }
    }
    const std::string_view last = trimSpacesAndTabs(text.substr(itemStart));
    if (!last.empty()) items.push_back(last);
    return items;
}

std::size_t findFlowListEnd(std::string_view text, std::size_t from) {
    char openQuote = 0;
    for (std::size_t position = from; position < text.size(); ++position) {
        const char c = text[position];
        if (outsideQuotes(c, openQuote) && c == ']') return position;
    }
    return std::string_view::npos;
}

std::string_view unquoteYamlScalar(std::string_view text) {
    const std::string_view trimmed = trimUnicodeWhitespace(text);
    if (trimmed.size() >= 2 && (trimmed.front() == '\'' || trimmed.front() == '"') && trimmed.back() == trimmed.front())
        return trimmed.substr(1, trimmed.size() - 2);
    return trimmed;
}

}  // namespace lumox

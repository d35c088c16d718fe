#include "text.hpp"

namespace lumox::standin {

char32_t nextCodePoint(std::string_view text, std::size_t& index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    const std::size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
    if (length == 0 || lead > 0xf4 || index + length > text.size()) {
        ++index;
        return U'\uFFFD';
    }
    char32_t point = lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[index + k]);
        if ((next & 0xc0) != 0x80) {
            ++index;
            return U'\uFFFD';
        }
        point = (point << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates and points past U+10FFFF are not UTF-8.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || (point >= 0xd800 && point <= 0xdfff) || point > 0x10ffff) {
        ++index;
        return U'\uFFFD';
    }
    index += length;
    return point;
}

// Holds no shape of Xboard: a check of the stand-in's own options.
bool isPrintableUtf8(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        const std::size_t start = index;
        const char32_t point = nextCodePoint(text, index);
        if (point < 0x20 || point == 0x7f) return false;
        // A replacement character that the text did not spell out marks a bad byte.
        if (point == U'\uFFFD' && text.substr(start, index - start) != "\xef\xbf\xbd") return false;
    }
    return true;
}

// Laravel's min rule counts a string with mb_strlen (Xboard
// app/Http/Requests/Passport/AuthLogin.php 'password' => 'required|min:8').
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t index = 0; index < text.size(); ++count) nextCodePoint(text, index);
    return count;
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

std::string lowercaseAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// For the content-disposition header of Xboard app/Protocols/ClashMeta.php handle.
std::string rawUrlEncoded(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        }
    }
    return out;
}

}  // namespace lumox::standin

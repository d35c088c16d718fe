#include "config/yaml_lines.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lumox {
namespace {

unsigned byteAt(std::string_view text, std::size_t position) {
    return position < text.size() ? static_cast<unsigned char>(text[position]) : 0x100u;
}

// Every line break begins with a byte in 0x0A..0x0D, 0xC2 or 0xE2.
bool mayBeginLineBreak(unsigned byte) {
    return (byte >= 0x0A && byte <= 0x0D) || byte == 0xC2 || byte == 0xE2;
}

// True when one of the eight bytes of `word` is zero.
constexpr bool hasZeroByte(std::uint64_t word) {
    return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
}

// Position of the first byte at or after `position` that may begin a line
// break, or the text's size. Whole lines are skipped eight bytes at a time:
// a word is passed over when none of its bytes is in 0x08..0x0F (a superset
// of 0x0A..0x0D), 0xC2 or 0xE2.
std::size_t nextLineBreakCandidate(std::string_view text, std::size_t position) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    while (position < text.size()) {
        if (position + 8 <= text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + position, 8);
            if (!hasZeroByte((word & (ones * 0xF8)) ^ (ones * 0x08)) && !hasZeroByte(word ^ (ones * 0xC2)) &&
                !hasZeroByte(word ^ (ones * 0xE2))) {
                position += 8;
                continue;
            }
        }
        for (const std::size_t end = std::min(position + 8, text.size()); position < end; ++position)
            if (mayBeginLineBreak(byteAt(text, position))) return position;
    }
    return text.size();
}

}  // namespace

// The characters tested here are matched by their UTF-8 bytes. Their lead
// bytes are never continuation bytes, so a match cannot start inside another
// character, whether or not the surrounding bytes are well-formed.

std::size_t lineBreakLengthAt(std::string_view text, std::size_t position) {
    const unsigned lead = byteAt(text, position);
    if (lead >= 0x0A && lead <= 0x0D) return 1;
    if (lead == 0xC2) return byteAt(text, position + 1) == 0x85 ? 2 : 0;
    if (lead == 0xE2 && byteAt(text, position + 1) == 0x80) {
        const unsigned last = byteAt(text, position + 2);
        return last == 0xA8 || last == 0xA9 ? 3 : 0;
    }
    return 0;
}

std::size_t spaceLengthAt(std::string_view text, std::size_t position) {
    const unsigned lead = byteAt(text, position);
    if (lead == ' ' || lead == '\t') return 1;
    if (lead < 0xC2) return 0;
    const unsigned second = byteAt(text, position + 1);
    const unsigned third = byteAt(text, position + 2);
    switch (lead) {
        case 0xC2:  // U+00A0
            return second == 0xA0 ? 2 : 0;
        case 0xE1:  // U+1680
            return second == 0x9A && third == 0x80 ? 3 : 0;
        case 0xE2:  // U+2000 to U+200A, U+202F, U+205F
            if (second == 0x80) return (third >= 0x80 && third <= 0x8A) || third == 0xAF ? 3 : 0;
            return second == 0x81 && third == 0x9F ? 3 : 0;
        case 0xE3:  // U+3000
            return second == 0x80 && third == 0x80 ? 3 : 0;
        default:
            return 0;
    }
}

std::vector<std::string_view> splitYamlLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t lineStart = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        position = nextLineBreakCandidate(text, position);
        if (position == text.size()) break;
        const std::size_t length = lineBreakLengthAt(text, position);
        if (length == 0) {
            ++position;
            continue;
        }
        lines.push_back(text.substr(lineStart, position - lineStart));
        position += length;
        lineStart = position;
    }
    lines.push_back(text.substr(lineStart));
    return lines;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    // Cheap gates on the first and last byte spare the full test for the
    // usual text that neither begins nor ends with a space.
    const auto mayBeginSpace = [](unsigned byte) {
        return byte == ' ' || byte == '\t' || byte == 0xC2 || (byte >= 0xE1 && byte <= 0xE3);
    };
    const auto mayEndSpace = [](unsigned byte) {
        return byte == ' ' || byte == '\t' || (byte >= 0x80 && byte <= 0x8A) || byte == 0x9F || byte == 0xA0 ||
               byte == 0xAF;
    };
    std::size_t begin = 0;
    while (begin < text.size() && mayBeginSpace(byteAt(text, begin))) {
        const std::size_t length = spaceLengthAt(text, begin);
        if (length == 0) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin && mayEndSpace(byteAt(text, end - 1))) {
        std::size_t length = 0;
        for (std::size_t candidate = 1; candidate <= 3 && candidate <= end - begin && length == 0; ++candidate)
            if (spaceLengthAt(text, end - candidate) == candidate) length = candidate;
        if (length == 0) break;
        end -= length;
    }
    return text.substr(begin, end - begin);
}

}  // namespace lumox

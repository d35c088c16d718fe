/*
 * Checks, decodes and encodes UTF-8. Checking and decoding both rest on one length test, so a
 * sequence that isValidUtf8 accepts is exactly one that decodeUtf8 turns into a scalar. Text to be
 * repaired is checked first and copied as it is when well formed; otherwise it is decoded scalar
 * by scalar and encoded again, with U+FFFD standing in for each byte that fits nowhere. There is
 * no shared state: the caller owns the position and the output string.
 */
#include "platform/text/utf8.hpp"

namespace lumox {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Length of the well-formed sequence at `position`, or 0 (RFC 3629 table).
std::size_t wellFormedLength(std::string_view bytes, std::size_t position) {
    // Past the end this gives 0x100, which no byte can equal and no range below includes, so a
    // sequence cut off by the end of the text fails like any other bad one.
    const auto byte = [&](std::size_t offset) -> unsigned {
        return position + offset < bytes.size() ? static_cast<unsigned char>(bytes[position + offset]) : 0x100u;
    };
    const unsigned lead = byte(0);
    const auto continuation = [&](std::size_t offset, unsigned low = 0x80, unsigned high = 0xBF) {
        const unsigned b = byte(offset);
        return b >= low && b <= high;
    };
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    // The narrowed second bytes keep one spelling per scalar: after E0 they start at A0 and after
    // F0 at 90, which rules out overlong forms. After ED they stop at 9F to leave out surrogates,
    // and after F4 at 8F to stay within U+10FFFF.
    if (lead == 0xE0) return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) return continuation(1) && continuation(2) ? 3 : 0;
    if (lead == 0xED) return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
    if (lead == 0xF0) return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    if (lead == 0xF4) return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
    return 0;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    std::size_t position = 0;
    while (position < bytes.size()) {
        // Fast path for ASCII runs.
        if (static_cast<unsigned char>(bytes[position]) < 0x80) {
            ++position;
            continue;
        }
        const std::size_t length = wellFormedLength(bytes, position);
        if (length == 0) return false;
        position += length;
    }
    return true;
}

char32_t decodeUtf8(std::string_view bytes, std::size_t& position) {
    const std::size_t length = wellFormedLength(bytes, position);
    if (length == 0) {
        // Only one byte is skipped, so decoding picks up again at the next possible lead. A lone
        // E2 82 therefore gives two U+FFFD.
        ++position;
        return replacementCharacter;
    }
    const auto at = [&](std::size_t offset) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[position + offset])); };
    char32_t scalar = 0;
    switch (length) {
        case 1: scalar = at(0); break;
        case 2: scalar = ((at(0) & 0x1F) << 6) | (at(1) & 0x3F); break;
        // E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
        case 3: scalar = ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F); break;
        default: scalar = ((at(0) & 0x07) << 18) | ((at(1) & 0x3F) << 12) | ((at(2) & 0x3F) << 6) | (at(3) & 0x3F); break;
    }
    position += length;
    return scalar;
}

void appendUtf8(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

std::string repairUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // Only a first guess: a bad byte grows from one byte to three, so the string may still have to
    // reallocate.
    out.reserve(bytes.size() + 8);
    std::size_t position = 0;
    while (position < bytes.size()) appendUtf8(out, decodeUtf8(bytes, position));
    return out;
}

}  // namespace lumox

/*
 * Trims, lowercases, normalizes, counts and cuts UTF-8 text by Unicode's rules, with ICU doing the
 * work that needs its tables. Trimming decodes scalars in place and returns a view into the
 * caller's bytes; the other functions convert to ICU's UTF-16 strings and, where they return text,
 * back to UTF-8. Pure ASCII skips ICU when lowercasing, normalizing or counting, with the same
 * result. When ICU cannot supply a normalizer or cluster iterator, the functions that need one
 * fall back to a simpler answer instead of failing.
 */
#include "platform/text/unicode_text.hpp"

#include "platform/text/utf8.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace lumox {
namespace {

bool isAsciiOnly(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// ICU's grapheme-cluster iterator over `text`; none when ICU cannot make one.
std::unique_ptr<icu::BreakIterator> graphemeClusters(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return nullptr;
    // The iterator keeps a reference to `text` rather than a copy, so the string must outlive it
    // and stay unchanged; callers hold both as locals, the string declared first.
    clusters->setText(text);
    return clusters;
}

}  // namespace

std::string_view trimUnicodeWhitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        const char32_t scalar = decodeUtf8(text, next);
        if (!u_isUWhiteSpace(static_cast<UChar32>(scalar))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last scalar.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t next = start;
        const char32_t scalar = decodeUtf8(text, next);
        // The decoded scalar must end exactly at `end`; otherwise the tail is not one whole
        // character and trimming stops there. For U+3000 (E3 80 80) the step back lands on E3 and
        // all three bytes go.
        if (next != end || !u_isUWhiteSpace(static_cast<UChar32>(scalar))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string lowercased(std::string_view text) {
    if (isAsciiOnly(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return out;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the machine's language settings. The length
    // may change, so the text is rebuilt rather than edited in place.
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string nfc(std::string_view text) {
    // ASCII is already in NFC. Elsewhere "e" followed by U+0301, three bytes, becomes the two
    // bytes of U+00E9.
    if (isAsciiOnly(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString normalized = normalizer->normalize(unicode, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

std::size_t graphemeCount(std::string_view text) {
    if (isAsciiOnly(text)) {
        // Among ASCII characters only CR LF forms one cluster.
        std::size_t lineBreakPairs = 0;
        // Writing the bound as i + 1 keeps empty text from wrapping size() - 1 around. "a\r\nb"
        // has 4 bytes and one pair, so 3 clusters.
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '\r' && text[i + 1] == '\n') ++lineBreakPairs;
        return text.size() - lineBreakPairs;
    }
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const auto clusters = graphemeClusters(unicode);
    // Without an iterator, code points are counted, so a letter with a combining mark counts as
    // two.
    if (!clusters) return static_cast<std::size_t>(unicode.countChar32());
    std::size_t count = 0;
    clusters->first();
    while (clusters->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

std::string firstCharacters(std::string_view text, std::size_t limit) {
    // Every grapheme cluster has at least one byte: a short text is whole.
    if (text.size() <= limit) return std::string(text);
    const std::string valid = repairUtf8(text);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(valid);
    const auto clusters = graphemeClusters(unicode);
    if (!clusters) return valid.substr(0, limit);
    // `end` is an offset in UTF-16 units, so the cut is made on `unicode`, not on the UTF-8 bytes.
    // For "e", U+0301, "xy" and a limit of 2, the boundaries passed are 2 and 3, which keeps the
    // accented letter and "x". A limit of 0 leaves `end` at 0 and gives empty text.
    int32_t end = clusters->first();
    for (std::size_t count = 0; count < limit; ++count) {
        const int32_t next = clusters->next();
        if (next == icu::BreakIterator::DONE) return valid;
        end = next;
    }
    std::string out;
    unicode.tempSubString(0, end).toUTF8String(out);
    return out;
}

}  // namespace lumox

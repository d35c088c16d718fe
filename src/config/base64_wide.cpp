#include "config/base64_wide.hpp"

#include <immintrin.h>

namespace lumox {
namespace {

// Four 6-bit values in the low six bits of each byte, for the 24 bytes of a
// block: each 32-bit lane holds one input triple.
__attribute__((target("avx2"))) __m256i splitIntoSextets(const unsigned char* in) {
    const __m256i loaded = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), 1);
    // Lane bytes [b1, b0, b2, b1] for each triple b0 b1 b2.
    const __m256i spread = _mm256_shuffle_epi8(
        loaded, _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                 1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
    // First and third sextets through a high multiply, second and fourth
    // through a low one, each shifted into its own byte.
    const __m256i firstThird = _mm256_mulhi_epu16(_mm256_and_si256(spread, _mm256_set1_epi32(0x0fc0fc00)),
                                                  _mm256_set1_epi32(0x04000040));
    const __m256i secondFourth = _mm256_mullo_epi16(_mm256_and_si256(spread, _mm256_set1_epi32(0x003f03f0)),
                                                    _mm256_set1_epi32(0x01000010));
    return _mm256_or_si256(firstThird, secondFourth);
}

// Sextets to alphabet characters: an offset per class (A-Z, a-z, 0-9, +, /)
// picked by a table lookup.
__attribute__((target("avx2"))) __m256i sextetsToCharacters(__m256i sextets) {
    const __m256i offsets = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0,  //
                                             65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    __m256i index = _mm256_subs_epu8(sextets, _mm256_set1_epi8(51));
    index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(sextets, _mm256_set1_epi8(25)));
    return _mm256_add_epi8(sextets, _mm256_shuffle_epi8(offsets, index));
}

}  // namespace

bool hasWideBase64() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

__attribute__((target("avx2"))) std::size_t base64EncodeWide(const unsigned char* in, std::size_t size, char* out) {
    std::size_t done = 0;
    for (; done + 28 <= size; done += 24, out += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), sextetsToCharacters(splitIntoSextets(in + done)));
    return done;
}

__attribute__((target("avx2"))) std::size_t base64DecodeWide(const unsigned char* in, std::size_t quads, char* out,
                                                              std::size_t room) {
    // A character is valid when its low-nibble class and its high-nibble
    // class share no bit; bytes from 0x80 up fall in an always-invalid class.
    const __m256i lowClasses = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                                0x1B, 0x1B, 0x1B, 0x1A,  //
                                                0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                                0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i highClasses = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                                 0x10, 0x10, 0x10, 0x10,  //
                                                 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                                 0x10, 0x10, 0x10, 0x10);
    // Character to sextet: an offset per high nibble, "/" one slot lower.
    const __m256i offsets = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                             0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibbleMask = _mm256_set1_epi8(0x2f);  // also "/": bit 5 is ignored by the lookups
    const __m256i packTriples = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                                 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i joinLanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, -1, -1);

    std::size_t done = 0;
    for (std::size_t produced = 0; (done + 32) / 4 <= quads && produced + 32 <= room; done += 32, produced += 24) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), nibbleMask);
        const __m256i low = _mm256_and_si256(text, nibbleMask);
        if (!_mm256_testz_si256(_mm256_shuffle_epi8(lowClasses, low), _mm256_shuffle_epi8(highClasses, high)))
            return invalidText;
        const __m256i slash = _mm256_cmpeq_epi8(text, nibbleMask);
        const __m256i sextets = _mm256_add_epi8(text, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(slash, high)));
        // Pairs of sextets into 12 bits, pairs of those into 24.
        const __m256i pairs = _mm256_maddubs_epi16(sextets, _mm256_set1_epi32(0x01400140));
        const __m256i triples = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(triples, packTriples), joinLanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + produced), packed);
    }
    return done;
}

}  // namespace lumox

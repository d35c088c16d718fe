#include "config/base64.hpp"

#include "config/base64_wide.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace lumox {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit value: half the lookups per byte.
constexpr std::array<std::uint16_t, 4096> pairTable = [] {
    std::array<std::uint16_t, 4096> table{};
    for (unsigned i = 0; i < 4096; ++i) {
        const auto first = static_cast<unsigned char>(alphabet[i >> 6]);
        const auto second = static_cast<unsigned char>(alphabet[i & 63]);
        table[i] = static_cast<std::uint16_t>(first | (second << 8));  // little-endian byte order in memory
    }
    return table;
}();

constexpr std::uint32_t invalid = 0xFF000000u;

// For each input position of a quad, the character's six bits already
// shifted into place (big-endian triple in the low 24 bits); `invalid` marks
// characters outside the alphabet, so one test per quad finds them.
constexpr std::array<std::array<std::uint32_t, 256>, 4> decodeTables = [] {
    std::array<std::array<std::uint32_t, 256>, 4> tables{};
    for (auto& table : tables) table.fill(invalid);
    for (unsigned i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(alphabet[i]);
        tables[0][c] = i << 18;
        tables[1][c] = i << 12;
        tables[2][c] = i << 6;
        tables[3][c] = i;
    }
    return tables;
}();

std::uint32_t decodeQuad(const unsigned char* in) {
    return decodeTables[0][in[0]] | decodeTables[1][in[1]] | decodeTables[2][in[2]] | decodeTables[3][in[3]];
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    base64EncodeAppend(bytes, out);
    return out;
}

void base64EncodeAppend(std::string_view bytes, std::string& target) {
    static_assert(std::endian::native == std::endian::little, "the pair table is laid out for little-endian machines");
    const std::size_t start = target.size();
    target.resize(start + (bytes.size() + 2) / 3 * 4, '=');
    char* out = target.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0, o = 0;
    if (hasWideBase64()) {
        i = base64EncodeWide(in, bytes.size(), out);
        o = i / 3 * 4;
    }
    for (; i + 3 <= bytes.size(); i += 3, o += 4) {
        const std::uint32_t triple = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        std::memcpy(out + o, &pairTable[triple >> 12], 2);
        std::memcpy(out + o + 2, &pairTable[triple & 0xFFF], 2);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t triple = std::uint32_t{in[i]} << 16;
        if (rest == 2) triple |= std::uint32_t{in[i + 1]} << 8;
        out[o] = alphabet[(triple >> 18) & 63];
        out[o + 1] = alphabet[(triple >> 12) & 63];
        if (rest == 2) out[o + 2] = alphabet[(triple >> 6) & 63];
    }
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    if (text.empty()) return out;
    out.resize(text.size() / 4 * 3 - padding);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* o = out.data();
    const std::size_t fullQuads = text.size() / 4 - 1;  // the last quad may hold padding
    std::size_t q = 0;
    if (hasWideBase64()) {
        const std::size_t consumed = base64DecodeWide(in, fullQuads, o, out.size());
        if (consumed == invalidText) return std::nullopt;
        q = consumed / 4;
        in += consumed;
        o += q * 3;
    }
    for (; q < fullQuads; ++q, in += 4, o += 3) {
        const std::uint32_t triple = decodeQuad(in);
        if (triple & invalid) return std::nullopt;
        o[0] = static_cast<char>(triple >> 16);
        o[1] = static_cast<char>(triple >> 8);
        o[2] = static_cast<char>(triple);
    }
    unsigned char last[4];
    std::memcpy(last, in, 4);
    for (std::size_t k = 4 - padding; k < 4; ++k) last[k] = 'A';  // padding decodes as zero bits
    const std::uint32_t triple = decodeQuad(last);
    if (triple & invalid) return std::nullopt;
    const std::size_t produce = 3 - padding;
    if (produce >= 1) o[0] = static_cast<char>(triple >> 16);
    if (produce >= 2) o[1] = static_cast<char>(triple >> 8);
    if (produce >= 3) o[2] = static_cast<char>(triple);
    return out;
}

}  // namespace lumox

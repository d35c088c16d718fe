#include "config/base64.hpp"

#include <array>
#include <cstdint>

namespace lumox {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> decodeTable = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}();

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0, o = 0;
    for (; i + 3 <= bytes.size(); i += 3, o += 4) {
        const std::uint32_t triple = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        out[o] = alphabet[(triple >> 18) & 63];
        out[o + 1] = alphabet[(triple >> 12) & 63];
        out[o + 2] = alphabet[(triple >> 6) & 63];
        out[o + 3] = alphabet[triple & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t triple = std::uint32_t{in[i]} << 16;
        if (rest == 2) triple |= std::uint32_t{in[i + 1]} << 8;
        out[o] = alphabet[(triple >> 18) & 63];
        out[o + 1] = alphabet[(triple >> 12) & 63];
        if (rest == 2) out[o + 2] = alphabet[(triple >> 6) & 63];
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.resize(text.size() / 4 * 3 - padding);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t o = 0;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::int32_t values[4];
        for (int k = 0; k < 4; ++k) {
            const bool isPadding = last && k >= 4 - static_cast<int>(padding);
            values[k] = isPadding ? 0 : decodeTable[in[i + static_cast<std::size_t>(k)]];
            if (values[k] < 0) return std::nullopt;
        }
        const std::uint32_t triple = (static_cast<std::uint32_t>(values[0]) << 18) |
                                     (static_cast<std::uint32_t>(values[1]) << 12) |
                                     (static_cast<std::uint32_t>(values[2]) << 6) | static_cast<std::uint32_t>(values[3]);
        const std::size_t produce = last ? 3 - padding : 3;
        if (produce >= 1) out[o++] = static_cast<char>((triple >> 16) & 0xFF);
        if (produce >= 2) out[o++] = static_cast<char>((triple >> 8) & 0xFF);
        if (produce >= 3) out[o++] = static_cast<char>(triple & 0xFF);
    }
    return out;
}

}  // namespace lumox

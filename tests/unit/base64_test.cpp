#include "config/base64.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace lumox {
namespace {

// Bit by bit, as the standard describes the encoding: the reference the
// table-driven and vector code must agree with.
std::string referenceEncoding(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            text += alphabet[(buffer >> bits) & 63];
        }
    }
    if (bits > 0) text += alphabet[(buffer << (6 - bits)) & 63];
    while (text.size() % 4 != 0) text += '=';
    return text;
}

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(Base64, EncodesAndDecodesEveryLengthAsTheReferenceDoes) {
    // Lengths around the 24- and 32-byte blocks of the wide code and past
    // several of them, so that both the blocks and every tail are covered.
    for (std::size_t size = 0; size < 300; ++size) {
        const std::string bytes = randomBytes(size, static_cast<unsigned>(size));
        const std::string text = base64Encode(bytes);
        ASSERT_EQ(text, referenceEncoding(bytes)) << size;
        ASSERT_EQ(base64Decode(text), bytes) << size;
    }
    const std::string large = randomBytes(1 << 20, 7);
    const std::string text = base64Encode(large);
    EXPECT_EQ(text, referenceEncoding(large));
    EXPECT_EQ(base64Decode(text), large);
    // Every sextet value at every position of a block.
    std::string allSextets;
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 64; ++value) allSextets += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(value + round) % 64];
    const auto decoded = base64Decode(allSextets);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(base64Encode(*decoded), allSextets);
}

TEST(Base64, AnyByteOutsideTheAlphabetAnywhereIsRefused) {
    const std::string valid = base64Encode(randomBytes(120, 3));  // 160 characters
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int byte = 0; byte < 256; ++byte) {
        const bool inAlphabet = alphabet.find(static_cast<char>(byte)) != std::string::npos;
        for (const std::size_t position : {0u, 5u, 31u, 32u, 63u, 100u, 150u, 159u}) {
            std::string text = valid;
            text[position] = static_cast<char>(byte);
            const bool padding = byte == '=' && position == text.size() - 1;
            EXPECT_EQ(base64Decode(text).has_value(), inAlphabet || padding) << "byte " << byte << " at " << position;
        }
    }
}

TEST(Base64, PaddingAndLengthRules) {
    const struct {
        std::string text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", std::string()},
        {"TQ==", std::string("M")},
        {"TWE=", std::string("Ma")},
        {"TWFu", std::string("Man")},
        {"TWF", std::nullopt},
        {"T===", std::nullopt},
        {"TW=u", std::nullopt},
        {"TQ==TWFu", std::nullopt},
        {"TWFu\n", std::nullopt},
    };
    for (const auto& entry : cases) EXPECT_EQ(base64Decode(entry.text), entry.bytes) << entry.text;
}

}  // namespace
}  // namespace lumox

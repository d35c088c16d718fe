#include "tokens.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace lumox::standin {
namespace {

std::string hex(const unsigned char* bytes, std::size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xf];
    }
    return out;
}

// Letters and digits from the system's secure random source.
std::string randomAlphanumeric(std::size_t length) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    while (out.size() < length) {
        std::array<unsigned char, 64> bytes{};
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
            throw std::runtime_error("no secure random bytes");
        // 248 is the largest multiple of 62 below 256: taking only bytes under
        // it keeps every character equally likely.
        for (unsigned char byte : bytes)
            if (byte < 248 && out.size() < length) out += alphabet[byte % alphabet.size()];
    }
    return out;
}

}  // namespace

// Sanctum's token string, which Xboard app/Services/AuthService.php
// generateAuthData gets from createToken: Str::random(40) and its crc32b
// (laravel/sanctum HasApiTokens generateTokenString, no token_prefix in
// Xboard config/sanctum.php).
std::string newSessionToken() {
    const std::string entropy = randomAlphanumeric(40);
    const uLong checksum =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(entropy.data()), static_cast<uInt>(entropy.size()));
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", checksum);
    return entropy + text;
}

// Xboard app/Utils/Helper.php guid(true): version and variant bits set.
std::string newUuid() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("no secure random bytes");
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    const std::string digits = hex(bytes.data(), bytes.size());
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" + digits.substr(16, 4) +
           "-" + digits.substr(20);
}

// Xboard app/Utils/Helper.php guid(): md5 of the UUID, "-" and time().
std::string newSubscribeToken(std::int64_t now) {
    return md5Hex(newUuid() + "-" + std::to_string(now));
}

std::string md5Hex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    return hex(digest.data(), length);
}

}  // namespace lumox::standin

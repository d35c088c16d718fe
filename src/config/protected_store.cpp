#include "config/protected_store.hpp"

#include "config/base64.hpp"
#include "platform/files.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <system_error>
#include <vector>

namespace lumox {
namespace {

constexpr mode_t protectedMode = 0600;

}  // namespace

ProtectedStore::ProtectedStore(std::string fixedKeyText, std::string userName)
    : fixedKeyText_(std::move(fixedKeyText)), userName_(std::move(userName)) {}

std::string ProtectedStore::transformConfigData(std::string_view data) const {
    const std::string k = key();
    std::string out(data);
    if (k.empty() || data.empty()) return out;
    // The keystream byte at i is K[i mod n] + (31 i mod 256): it repeats with
    // the period lcm(n, 256). Build one period and XOR it over the data in
    // whole words, which the compiler vectorises.
    const std::size_t n = k.size();
    const std::size_t period = std::lcm(n, std::size_t{256});
    const std::size_t streamLength = std::min(period, data.size());
    std::vector<unsigned char> stream(streamLength);
    for (std::size_t i = 0; i < streamLength; ++i)
        stream[i] = static_cast<unsigned char>(static_cast<unsigned char>(k[i % n]) + static_cast<unsigned char>(i * 31));

    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    for (std::size_t offset = 0; offset < out.size(); offset += streamLength) {
        const std::size_t length = std::min(streamLength, out.size() - offset);
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, bytes + offset + i, 8);
            std::memcpy(&b, stream.data() + i, 8);
            a ^= b;
            std::memcpy(bytes + offset + i, &a, 8);
        }
        for (; i < length; ++i) bytes[offset + i] ^= stream[i];
    }
    return out;
}

void ProtectedStore::writeProtectedData(std::string_view data, const std::filesystem::path& file) const {
    std::string text(protectedFileHeader);
    text += base64Encode(protectConfigData(data));
    writeFileAtomically(file, text, protectedMode);
    protectFile(file);
}

std::string ProtectedStore::readProtectedData(const std::filesystem::path& file) const {
    auto bytes = readWholeFile(file);
    if (!bytes) {
        throw std::filesystem::filesystem_error("cannot read protected file", file,
                                                std::error_code(errno ? errno : ENOENT, std::generic_category()));
    }
    const std::string_view content = *bytes;
    if (!content.starts_with(protectedFileHeader) || !isValidUtf8(content)) return *bytes;
    const std::string_view body = trimUnicodeWhitespace(content.substr(protectedFileHeader.size()));
    auto decoded = base64Decode(body);
    if (!decoded) return *bytes;
    return unprotectConfigData(*decoded);
}

void ProtectedStore::protectFile(const std::filesystem::path& file) { setPermissions(file, protectedMode); }

}  // namespace lumox

#include "config/protected_store.hpp"

#include "config/base64.hpp"
#include "platform/system/files.hpp"
#include "platform/text/unicode_text.hpp"

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <system_error>
#include <vector>

namespace lumox {
namespace {

constexpr mode_t protectedMode = 0600;

#if defined(__SANITIZE_THREAD__)
#define LUMOX_WITH_AVX2_CLONE
#else
#define LUMOX_WITH_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#endif

// The keystream byte at i is K[i mod n] + (31 i mod 256): it repeats with the
// period lcm(n, 256). One period is built up front and XOR-ed over the data in
// whole words, which the compiler vectorises.
class Keystream {
public:
    explicit Keystream(const std::string& key) {
        if (key.empty()) return;
        const std::size_t n = key.size();
        stream_.resize(std::lcm(n, std::size_t{256}));
        for (std::size_t i = 0; i < stream_.size(); ++i)
            stream_[i] = static_cast<unsigned char>(static_cast<unsigned char>(key[i % n]) + static_cast<unsigned char>(i * 31));
    }

    // out[k] = in[k] XOR keystream[offset + k]; `in` and `out` may be the same.
    // Built for AVX2 as well, chosen at run time, since Debian's baseline is
    // SSE2. Not under ThreadSanitizer: the run-time choice is made before the
    // sanitizer's runtime is up, and instrumented, that crashes at load.
    LUMOX_WITH_AVX2_CLONE
    void apply(const char* in, std::size_t length, std::size_t offset, char* out) const {
        if (stream_.empty()) {
            std::memmove(out, in, length);
            return;
        }
        std::size_t phase = offset % stream_.size();
        std::size_t done = 0;
        while (done < length) {
            const std::size_t run = std::min(length - done, stream_.size() - phase);
            const unsigned char* key = stream_.data() + phase;
            std::size_t i = 0;
            for (; i + sizeof(Block) <= run; i += sizeof(Block)) {
                Block a, b;
                std::memcpy(&a, in + done + i, sizeof a);
                std::memcpy(&b, key + i, sizeof b);
                a ^= b;
                std::memcpy(out + done + i, &a, sizeof a);
            }
            for (; i < run; ++i) out[done + i] = static_cast<char>(static_cast<unsigned char>(in[done + i]) ^ key[i]);
            done += run;
            phase = 0;
        }
    }

private:
    // 32 bytes as one value: a vector register where the machine has one,
    // pairs of words elsewhere.
    using Block = std::uint64_t __attribute__((vector_size(32)));
    std::vector<unsigned char> stream_;
};

}  // namespace

ProtectedStore::ProtectedStore(std::string fixedKeyText, std::string userName)
    : fixedKeyText_(std::move(fixedKeyText)), userName_(std::move(userName)) {}

std::string ProtectedStore::transformConfigData(std::string_view data) const {
    std::string out(data.size(), '\0');
    Keystream(key()).apply(data.data(), data.size(), 0, out.data());
    return out;
}

void ProtectedStore::writeProtectedData(std::string_view data, const std::filesystem::path& file) const {
    // Scramble and encode in chunks, so that only the encoded text is held
    // beside the content, never a whole scrambled copy.
    constexpr std::size_t chunkSize = 3 * 16384;  // a multiple of 3: no padding inside
    const Keystream keystream(key());
    std::string text;
    text.reserve(protectedFileHeader.size() + (data.size() + 2) / 3 * 4);
    text += protectedFileHeader;
    char chunk[chunkSize];
    for (std::size_t offset = 0; offset < data.size(); offset += chunkSize) {
        const std::size_t length = std::min(chunkSize, data.size() - offset);
        keystream.apply(data.data() + offset, length, offset, chunk);
        base64EncodeAppend(std::string_view(chunk, length), text);
    }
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
    // Content that is not UTF-8 text is returned unchanged; the strict Base64
    // decoding below rejects every byte outside its ASCII alphabet, so it
    // catches such content without a separate pass over the file.
    if (!content.starts_with(protectedFileHeader)) return *bytes;
    const std::string_view body = trimUnicodeWhitespace(content.substr(protectedFileHeader.size()));
    auto decoded = base64Decode(body);
    if (!decoded) return *bytes;
    Keystream(key()).apply(decoded->data(), decoded->size(), 0, decoded->data());
    return std::move(*decoded);
}

void ProtectedStore::protectFile(const std::filesystem::path& file) { setPermissions(file, protectedMode); }

}  // namespace lumox

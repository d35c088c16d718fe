#include "runtime/controller_secret.hpp"

#include "platform/system/files.hpp"

#include <algorithm>
#include <array>
#include <sys/random.h>

namespace lumox {
namespace {

bool isSecretText(const std::string& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// 128 random bits as 32 lower-case hex digits.
std::string randomHex() {
    std::array<unsigned char, 16> random{};
    std::size_t filled = 0;
    while (filled < random.size()) {
        const ssize_t n = ::getrandom(random.data() + filled, random.size() - filled, 0);
        if (n > 0) filled += static_cast<std::size_t>(n);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : random) {
        text.push_back(hex[byte >> 4]);
        text.push_back(hex[byte & 15]);
    }
    return text;
}

std::string loadOrCreate(const std::filesystem::path& file) {
    if (auto stored = readWholeFile(file); stored && isSecretText(*stored)) return *stored;
    std::string secret;
    // A secret of digits alone would read back as a number in YAML; draw
    // again in that (one in three million) case.
    while (secret.empty() || secret.find_first_not_of("0123456789") == std::string::npos) secret = randomHex();
    try {
        writeFileAtomically(file, secret, 0600);
    } catch (const std::filesystem::filesystem_error&) {
        // Without a writable data folder the secret lives for this run only.
    }
    return secret;
}

}  // namespace

const std::string& ControllerSecret::value() const {
    std::call_once(loaded_, [this] { value_ = loadOrCreate(file_); });
    return value_;
}

}  // namespace lumox

#include "config/fallback_api_base.hpp"

#include "platform/text/utf8.hpp"

#include "lumox/build_settings.hpp"

namespace lumox {

std::string nativeFallbackAPIBase() {
    constexpr auto& table = build_settings::nativeFallbackAPIBytes;
    constexpr std::string_view key = build_settings::nativeFallbackAPIKey;
    static_assert(!key.empty());
    std::string address;
    address.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        address.push_back(static_cast<char>(table[i] ^ static_cast<unsigned char>(key[i % key.size()])));
    return isValidUtf8(address) ? address : std::string();
}

}  // namespace lumox

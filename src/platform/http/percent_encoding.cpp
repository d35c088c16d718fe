#include "platform/http/percent_encoding.hpp"

namespace lumox {

std::string percentEncode(std::string_view text, std::string_view kept) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
        if (alphanumeric || (byte < 0x80 && kept.find(c) != std::string_view::npos)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
        }
    }
    return out;
}

std::string percentEncodePathComponent(std::string_view text) { return percentEncode(text, "-._~:"); }

std::string percentEncodeQueryValue(std::string_view text) { return percentEncode(text, "-._~:/?@!$'()*,;"); }

}  // namespace lumox

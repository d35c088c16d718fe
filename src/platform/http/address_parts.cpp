/*
 * Takes addresses apart and rebuilds them with libcurl's URL parser, so they are read by the same
 * rules as the transfers use. Parsing failures come back as an empty optional or false, not as
 * exceptions. The scheme check by prefix works on the text alone and stands in front of the full
 * parse.
 */
#include "platform/http/address_parts.hpp"

#include <curl/curl.h>

#include <charconv>
#include <memory>

namespace lumox {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// The flag admits schemes libcurl cannot transfer; an address without a scheme still fails.
UrlHandle parsed(const std::string& address) {
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return nullptr;
    return url;
}

// libcurl allocates the text, so it is copied and then released with curl_free. A part that is
// absent and one that cannot be read look alike to the caller.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned int flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

std::optional<AddressParts> parseAddress(const std::string& address) {
    const UrlHandle url = parsed(address);
    if (!url) return std::nullopt;
    AddressParts parts;
    auto scheme = part(url.get(), CURLUPART_SCHEME);
    auto host = part(url.get(), CURLUPART_HOST);
    if (!scheme || !host) return std::nullopt;
    for (char& c : *scheme) c = asciiLower(c);
    parts.scheme = std::move(*scheme);
    parts.host = std::move(*host);
    if (auto port = part(url.get(), CURLUPART_PORT)) {
        int number = 0;
        const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), number);
        // The whole text has to be a number; leftover characters reject the address.
        if (error != std::errc() || end != port->data() + port->size()) return std::nullopt;
        parts.port = number;
    }
    // A path whose escapes do not decode (such as %00) is kept as written.
    auto path = part(url.get(), CURLUPART_PATH, CURLU_URLDECODE);
    if (!path) path = part(url.get(), CURLUPART_PATH);
    parts.path = path.value_or("");
    // Only one slash goes: "/a//" becomes "/a/".
    if (parts.path.size() > 1 && parts.path.back() == '/') parts.path.pop_back();
    return parts;
}

std::optional<std::string> replacingPath(const std::string& address, const std::string& path) {
    const UrlHandle url = parsed(address);
    // The path is expected unescaped, as parseAddress reports it: a space goes out as "%20".
    if (!url || curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) != CURLUE_OK) return std::nullopt;
    return part(url.get(), CURLUPART_URL);
}

// Only A to Z are folded, whatever the locale; other bytes, such as those of UTF-8 text, must
// match exactly.
bool equalsIgnoringASCIICase(std::string_view text, std::string_view other) {
    if (text.size() != other.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (asciiLower(text[i]) != asciiLower(other[i])) return false;
    return true;
}

bool isHttpURL(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return (scheme == "http" || scheme == "https") && url.substr(colon).starts_with("://");
}

bool isValidHttpURL(const std::string& url) {
    // Comes first because libcurl's parser also accepts other schemes, such as ftp.
    if (!isHttpURL(url)) return false;
    CURLU* parsed = curl_url();
    const bool valid = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    curl_url_cleanup(parsed);
    return valid;
}

}  // namespace lumox

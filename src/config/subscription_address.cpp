/*
 * Rewrites an address in stages, each working on the previous one's result: short link, then path
 * spellings, then format flag. An address that fits no stage comes back unchanged.
 */
#include "config/subscription_address.hpp"

#include "config/fallback_api_base.hpp"
#include "platform/http/address_parts.hpp"
#include "platform/text/unicode_text.hpp"

#include <string_view>

namespace lumox {
namespace {

// The search resumes behind the inserted text, so a `to` containing `from` cannot loop; `from`
// must not be empty.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The first non-empty "/"-separated segment of `path` after its "/s/".
std::string shortLinkToken(std::string_view path) {
    // Relies on the caller having checked the "/s/" prefix. "/s//abc/x" leaves "/abc/x", whose
    // empty first segment is skipped, giving "abc".
    std::string_view rest = path.substr(3);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (!segment.empty()) return std::string(segment);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return {};
}

}  // namespace

std::string rewriteSubscribeUrl(const std::string& address) {
    std::string result = address;
    if (const auto parts = parseAddress(address); parts && parts->path.starts_with("/s/")) {
        const std::string token = shortLinkToken(parts->path);
        if (!token.empty()) result = nativeFallbackAPIBase() + "/api/v1/client/subscribe?token=" + token;
    }
    replaceAll(result, "/client/app/getConfig", "/client/subscribe");
    replaceAll(result, "/client/getConfig", "/client/subscribe");
    if (result.find("/client/subscribe") != std::string::npos &&
        lowercased(result).find("flag=clash.meta") == std::string::npos) {
        // A short link with token abc already has a query here, so it ends in
        // "?token=abc&flag=clash.meta".
        result += result.find('?') != std::string::npos ? "&flag=clash.meta" : "?flag=clash.meta";
    }
    return result;
}

}  // namespace lumox

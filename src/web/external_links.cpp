#include "web/external_links.hpp"

#include "platform/http/percent_encoding.hpp"
#include "platform/text/unicode_text.hpp"

#include <arpa/inet.h>
#include <thread>

namespace lumox {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Whether every character of `part` is unreserved, a sub-delimiter, one of
// `extra`, or a well-formed percent escape.
bool isMadeOf(std::string_view part, std::string_view extra) {
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '%') {
            if (i + 2 >= part.size() || !isHexDigit(part[i + 1]) || !isHexDigit(part[i + 2])) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// IP-literal: "[" IPv6address or IPvFuture "]".
bool isIpLiteral(std::string_view host) {
    if (host.size() < 2 || host.front() != '[' || host.back() != ']') return false;
    const std::string_view inside = host.substr(1, host.size() - 2);
    if (!inside.empty() && (inside.front() == 'v' || inside.front() == 'V')) {
        const std::size_t dot = inside.find('.');
        if (dot == std::string_view::npos || dot < 2 || dot + 1 == inside.size()) return false;
        for (const char c : inside.substr(1, dot - 1))
            if (!isHexDigit(c)) return false;
        const std::string_view rest = inside.substr(dot + 1);
        return rest.find('%') == std::string_view::npos && isMadeOf(rest, ":");
    }
    const std::string address(inside);
    in6_addr parsed{};
    return ::inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

// authority = [ userinfo "@" ] host [ ":" port ]
bool isAuthority(std::string_view authority) {
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        if (!isMadeOf(authority.substr(0, at), ":")) return false;
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    const std::size_t portColon = authority.rfind(':');
    if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
        for (const char c : authority.substr(portColon + 1))
            if (!isDigit(c)) return false;
        host = authority.substr(0, portColon);
    }
    if (!host.empty() && host.front() == '[') return isIpLiteral(host);
    return isMadeOf(host, "");
}

// URI = scheme ":" hier-part [ "?" query ] [ "#" fragment ], with the scheme
// returned when the text is one.
std::optional<std::string_view> absoluteURIScheme(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text.front())) return std::nullopt;
    const std::string_view scheme = text.substr(0, colon);
    for (const char c : scheme)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;

    std::string_view rest = text.substr(colon + 1);
    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        if (!isMadeOf(rest.substr(hash + 1), ":@/?")) return std::nullopt;
        rest = rest.substr(0, hash);
    }
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        if (!isMadeOf(rest.substr(question + 1), ":@/?")) return std::nullopt;
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (!isAuthority(rest.substr(0, slash))) return std::nullopt;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (!isMadeOf(rest, ":@/")) return std::nullopt;
    return scheme;
}

bool isOpenableScheme(std::string_view scheme) {
    std::string lower(scheme);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower == "http" || lower == "https" || lower == "mailto";
}

}  // namespace

std::optional<std::string> externalAddress(std::string_view text) {
    std::string address(trimUnicodeWhitespace(text));
    if (address.starts_with("//")) address.insert(0, "https:");
    const auto scheme = absoluteURIScheme(address);
    if (!scheme || !isOpenableScheme(*scheme)) return std::nullopt;
    return address;
}

ExternalLinks::ExternalLinks(ExternalOpener opener, DiagnosticLog& log) : opener_(std::move(opener)), log_(log) {}

std::string folderAddress(const std::filesystem::path& folder) {
    std::string address = "file://";
    for (const auto& part : std::filesystem::absolute(folder).lexically_normal().relative_path()) {
        if (part.empty()) continue;
        address += "/" + percentEncodePathComponent(part.string());
    }
    return address + "/";
}

void ExternalLinks::openFolder(const std::filesystem::path& folder, std::function<void(Outcome<bool>)> completion) {
    const std::string address = folderAddress(folder);
    log_.append("native.openFolder: " + address);
    std::thread([opener = opener_, address, completion = std::move(completion)] {
        completion(opener.open(address));
    }).detach();
}

void ExternalLinks::openExternal(std::string_view text, std::function<void(Outcome<bool>)> completion) {
    auto address = externalAddress(text);
    if (!address) {
        completion(BridgeError::invalidExternalURL());
        return;
    }
    // The log redacts addresses in every line it writes.
    log_.append("native.openExternal: " + *address);
    // The address starts with its scheme, so the opener can never read it as
    // an option. The opener may wait for the program it starts (xdg-open
    // does with some browsers), so it runs on a thread of its own rather than
    // holding up the main thread or the shared pool.
    std::thread([opener = opener_, address = std::move(*address), completion = std::move(completion)] {
        completion(opener.open(address));
    }).detach();
}

}  // namespace lumox

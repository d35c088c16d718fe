#include "standin_core/delay_probe.hpp"

#include "standin_core/net_socket.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <poll.h>

namespace lumox::standin {
namespace {

struct UrlEndpoint {
    std::string host;
    std::int64_t port = 0;
};

std::optional<UrlEndpoint> endpointOfUrl(const std::string& url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    std::string scheme = url.substr(0, schemeEnd);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string authority = url.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    authority = authority.substr(authority.find('@') == std::string::npos ? 0 : authority.find('@') + 1);
    UrlEndpoint endpoint;
    endpoint.port = scheme == "https" ? 443 : 80;
    const std::size_t bracket = authority.find(']');
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        const std::string digits = authority.substr(colon + 1);
        auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), endpoint.port);
        if (status != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        authority = authority.substr(0, colon);
    }
    if (authority.size() >= 2 && authority.front() == '[' && authority.back() == ']')
        authority = authority.substr(1, authority.size() - 2);
    if (authority.empty()) return std::nullopt;
    endpoint.host = authority;
    return endpoint;
}

DelayOutcome dialAndTime(const std::string& host, std::int64_t port, std::chrono::milliseconds timeout,
                         const StopSignal& stop) {
    if (port <= 0 || port > 65535) return {};
    const auto started = std::chrono::steady_clock::now();
    DialResult dialed = dialTcp(host, static_cast<std::uint16_t>(port), timeout, stop);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    switch (dialed.outcome) {
        case DialOutcome::Connected: {
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
            const long long millis = std::clamp<long long>((micros + 999) / 1000, 1, 65535);
            return {DelayOutcome::Kind::Measured, static_cast<std::uint16_t>(millis)};
        }
        case DialOutcome::Failed:
            return {};
        case DialOutcome::TimedOut:
        case DialOutcome::Stopped:
            break;
    }
    return {DelayOutcome::Kind::TimedOut, 0};
}

}  // namespace

DelayOutcome measureDelay(const ProbeTarget& target, const std::string& url, std::chrono::milliseconds timeout,
                          const StopSignal& stop) {
    if (timeout.count() <= 0) return {DelayOutcome::Kind::TimedOut, 0};
    const std::optional<UrlEndpoint> testUrl = endpointOfUrl(url);
    if (!testUrl) return {};
    switch (target.kind) {
        case ProbeTarget::Kind::Endpoint:
            return dialAndTime(target.host, target.port, timeout, stop);
        case ProbeTarget::Kind::TestUrlHost:
            return dialAndTime(testUrl->host, testUrl->port, timeout, stop);
        case ProbeTarget::Kind::Drop: {
            // Nothing answers: the test lasts until its timeout.
            pollfd entry{stop.fd(), POLLIN, 0};
            ::poll(&entry, 1, static_cast<int>(timeout.count()));
            return {DelayOutcome::Kind::TimedOut, 0};
        }
        case ProbeTarget::Kind::Fail:
            break;
    }
    return {};
}

std::optional<int> parseDelayTimeout(std::string_view text) {
    std::size_t start = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (start == text.size()) return std::nullopt;
    long long magnitude = 0;
    auto [end, status] = std::from_chars(text.data() + start, text.data() + text.size(), magnitude);
    if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
    const long long value = text[0] == '-' ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

bool isExpectedStatusValid(std::string_view text) {
    if (text.empty() || text == "*") return true;
    const auto isCode = [](std::string_view part) {
        unsigned value = 0;
        auto [end, status] = std::from_chars(part.data(), part.data() + part.size(), value);
        return !part.empty() && status == std::errc() && end == part.data() + part.size() && value <= 65535;
    };
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        const std::string_view part = text.substr(start, slash - start);
        const std::size_t dash = part.find('-');
        const bool valid = dash == std::string_view::npos
                               ? isCode(part)
                               : isCode(part.substr(0, dash)) && isCode(part.substr(dash + 1));
        if (!valid) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

}  // namespace lumox::standin

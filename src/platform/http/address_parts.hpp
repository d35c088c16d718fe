#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumox {

// An absolute address taken apart the way a URL session's address type
// reports its parts.
struct AddressParts {
    std::string scheme;       // lower case
    std::string host;         // as written
    std::optional<int> port;  // only when the address names one
    // Percent-decoded, with one trailing "/" removed (the root "/" stays):
    // "/configs/" reads as "/configs", as the platform's path does.
    std::string path;
};

// Parses an absolute address of any scheme; nothing when it does not parse.
std::optional<AddressParts> parseAddress(const std::string& address);

// The address with its path replaced by `path` (percent-encoded where
// needed) and scheme, host, port, query and fragment kept; nothing when the
// address cannot be taken apart and rebuilt.
std::optional<std::string> replacingPath(const std::string& address, const std::string& path);

// Host names and header field names compare without regard to ASCII case.
bool equalsIgnoringASCIICase(std::string_view text, std::string_view other);

// Whether an address has the scheme http or https (any case) followed by "://".
bool isHttpURL(std::string_view url);

// Whether a text is an absolute http(s) address that libcurl can parse.
bool isValidHttpURL(const std::string& url);

}  // namespace lumox

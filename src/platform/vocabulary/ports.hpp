#pragma once

#include <string>
#include <string_view>

namespace lumox {

// The local core's fixed listening ports and the selector group that the
// front-end addresses.
inline constexpr int httpProxyPort = 33210;
inline constexpr int socksProxyPort = 33211;
inline constexpr int controllerPort = 33212;
inline constexpr std::string_view controllerBase = "http://127.0.0.1:33212";
inline constexpr std::string_view selectorGroup = "SELECT";

// The ports one bridge uses. The product always runs with the fixed ports;
// tests move them so that several cores can run side by side.
struct RuntimePorts {
    int http = httpProxyPort;
    int socks = socksProxyPort;
    int controller = controllerPort;

    std::string controllerBaseURL() const { return "http://127.0.0.1:" + std::to_string(controller); }
};

}  // namespace lumox

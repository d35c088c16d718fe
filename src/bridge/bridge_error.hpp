#pragma once

#include <string>

namespace lumox {

// An error handed to the page: the page sees its description as the
// message of the rejected promise.
struct BridgeError {
    std::string domain = "NativeBridge";
    int code = 0;
    std::string description;
};

}  // namespace lumox

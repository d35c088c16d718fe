#include "support/answer_scripts.hpp"

namespace lumox::testing {

std::string resolved(const std::string& id, const std::string& value) {
    return "window.__nativeBridgeResolve && window.__nativeBridgeResolve(\"" + id + "\", " + value + ");";
}

std::string rejected(const std::string& id, const std::string& message) {
    return "window.__nativeBridgeReject && window.__nativeBridgeReject(\"" + id + "\", \"" + message + "\");";
}

}  // namespace lumox::testing

#pragma once

#include <string>
#include <string_view>

namespace lumox {

// Why a reply that is no JSON object or array cannot be used.
inline constexpr std::string_view unreadableReplyDescription =
    "The data couldn't be read because it isn't in the correct format.";

// An error handed to the page: the page sees its description as the
// message of the rejected promise. Every error the client gives has a named
// constructor here, so its domain, code and text are written once.
struct BridgeError {
    std::string domain = "NativeBridge";
    int code = 0;
    std::string description;

    // A failure with no code of its own (a file error, a refused value).
    static BridgeError failure(std::string description) { return {"NativeBridge", 0, std::move(description)}; }
    // A transfer that failed before any answer: curl's code, in the
    // platform's URL-error domain.
    static BridgeError network(int code, std::string description) {
        return {"NSURLErrorDomain", code, std::move(description)};
    }
    // An answer whose status is an error: the status is the code.
    static BridgeError httpStatus(long status, std::string description) {
        return {"NativeBridge", static_cast<int>(status), std::move(description)};
    }
    static BridgeError unreadableReply() { return {"NSCocoaErrorDomain", 3840, std::string(unreadableReplyDescription)}; }
    static BridgeError invalidRequest() { return {"NativeBridge", 3, "invalid request"}; }
    static BridgeError badURL() { return {"NativeBridge", 4, "bad URL"}; }
    static BridgeError missingSubscribeURL() { return {"NativeBridge", 1, "missing subscribe URL"}; }
    static BridgeError mihomoStartTimeout() { return {"NativeBridge", 2, "mihomo start timeout"}; }
    static BridgeError nodeUnavailable() { return {"NativeBridge", 8, "NODE_UNAVAILABLE"}; }
    static BridgeError missingExternalURL() { return {"NativeBridge", 20, "missing external URL"}; }
    static BridgeError invalidExternalURL() { return {"NativeBridge", 21, "invalid external URL"}; }
    static BridgeError mihomoNotRunning() { return {"NativeBridge", 31, "mihomo not running"}; }
    static BridgeError tunRestartTimeout() { return {"NativeBridge", 32, "mihomo restart timeout after TUN change"}; }
    // No core to start; the reason says where to put one.
    static constexpr int coreNotInstalledCode = 33;
    static BridgeError coreNotInstalled(std::string reason) {
        return {"NativeBridge", coreNotInstalledCode, std::move(reason)};
    }
    // The running core refused a configuration; it runs on with the old one.
    static BridgeError coreRefusedConfig(const std::string& reason) {
        return {"NativeBridge", 34, "mihomo refused the configuration: " + reason};
    }
    // Another program answers on the controller port.
    static BridgeError controllerPortTaken(int port) {
        return {"NativeBridge", 35, "port " + std::to_string(port) + " is used by another program"};
    }
    // The core ended before its controller answered; `reason` is its last word.
    static BridgeError coreExitedAtStart(int status, const std::string& reason) {
        return {"NativeBridge", 36,
                "mihomo exited with status " + std::to_string(status) + (reason.empty() ? "" : ": " + reason)};
    }
};

}  // namespace lumox

#pragma once

#include <filesystem>
#include <string>

namespace lumox {

// Asking the user, through polkit's pkexec, to let the grant helper give the
// core's binary the capabilities TUN mode needs (cap_net_admin, and
// cap_net_bind_service for a DNS listener on port 53).
struct TunGrantRequest {
    std::filesystem::path pkexec;  // found through the profile's tools folder
    std::filesystem::path helper;  // the package's fixed helper program
    std::filesystem::path core;    // the binary that is to hold the capabilities
};

enum class TunGrantOutcome {
    Granted,    // the helper ran and succeeded
    Cancelled,  // pkexec refused: the user dismissed the dialog or failed to authenticate
    Failed,     // pkexec could not run, or the helper refused the binary
};

struct TunGrantResult {
    TunGrantOutcome outcome = TunGrantOutcome::Failed;
    int status = -1;     // pkexec's exit status; -1 when it could not be started
    std::string output;  // what pkexec and the helper wrote
};

// pkexec's own statuses: 126 when the user did not authorise (or closed the
// dialog), 127 when authentication failed or there is no agent to ask.
TunGrantOutcome tunGrantOutcome(int status);

// Runs `pkexec helper core` and waits for it: it may wait for the user for
// as long as the dialog stays open, so it must not run on a queue that
// answers anything else in the meantime.
TunGrantResult requestTunGrant(const TunGrantRequest& request);

}  // namespace lumox

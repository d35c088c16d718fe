/*
 * Runs pkexec with the helper and the core's path as arguments, blocks until it ends and turns its
 * exit status into an outcome.
 */
#include "runtime/tun_grant.hpp"

#include "platform/system/process.hpp"

namespace lumox {

TunGrantOutcome tunGrantOutcome(int status) {
    if (status == 0) return TunGrantOutcome::Granted;
    if (status == 126 || status == 127) return TunGrantOutcome::Cancelled;
    // Includes the helper's own failures, such as status 1.
    return TunGrantOutcome::Failed;
}

TunGrantResult requestTunGrant(const TunGrantRequest& request) {
    const ProcessOutput run = runProcessOutput(request.pkexec, {request.helper.string(), request.core.string()});
    return {run.status < 0 ? TunGrantOutcome::Failed : tunGrantOutcome(run.status), run.status, run.output};
}

}  // namespace lumox

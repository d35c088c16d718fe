#pragma once

#include "runtime/controller/controller_connection.hpp"

#include <chrono>
#include <functional>

namespace lumox {

// Who answers on the controller port: our core (its version, with our
// secret accepted), nobody, or some other program (another user's core with
// its own secret, any other server).
enum class ControllerProbe { ours, silent, foreign };

// How an answer to GET /version reads: the core answers 200 with
// {"meta":true,"version":...} (mihomo hub/route/server.go, version); a 401
// means another secret, anything else another program; no answer, nobody.
ControllerProbe classifyVersionReply(const ControllerBody& reply);

// GET /version (mihomo hub/route/server.go, version): the core's version,
// and the probe that tells our core from nobody and from other programs.
class VersionClient {
public:
    static constexpr auto probeTimeout = std::chrono::milliseconds(800);
    static constexpr auto probePause = std::chrono::milliseconds(400);

    explicit VersionClient(const ControllerConnection& connection);

    void version(std::function<void(ControllerResult)> completion) const;
    void probeController(std::function<void(ControllerProbe)> completion) const;
    // Whether our core answers (the probe finds it).
    void isControllerReady(std::function<void(bool)> completion) const;
    // Probes until our core answers or `maxMs` have passed; another
    // program's answer ends the wait at once with false.
    void waitForController(int maxMs, std::function<void(bool)> completion) const;

private:
    void pollUntil(std::chrono::steady_clock::time_point deadline, std::function<void(bool)> completion) const;

    const ControllerConnection& connection_;
};

}  // namespace lumox

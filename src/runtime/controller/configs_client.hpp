#pragma once

#include "runtime/controller/controller_connection.hpp"

#include <functional>

namespace lumox {

// The core's running settings (mihomo hub/route/configs.go).
class ConfigsClient {
public:
    explicit ConfigsClient(const ControllerConnection& connection);

    // GET /configs: the settings the core runs with ("mode", "tun", ...).
    void get(std::function<void(ControllerResult)> completion) const;
    // PATCH /configs: changes the named settings in the running core
    // (patchConfigs); a bad value is refused with a status outside 2xx.
    void patch(const Json& settings, std::function<void(ControllerResult)> completion) const;
    // PUT /configs?force=true with an empty body: the core re-reads the file
    // it was started with (updateConfigs), 204 once it runs it, 400 with the
    // parser's message when it refuses it.
    void reload(std::function<void(ControllerResult)> completion) const;

private:
    const ControllerConnection& connection_;
};

}  // namespace lumox

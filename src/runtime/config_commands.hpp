#pragma once

#include "bridge/command_table.hpp"
#include "platform/diagnostic_log.hpp"
#include "platform/ports.hpp"
#include "config/protected_store.hpp"
#include "config/runtime_config_builder.hpp"
#include "config/settings_store.hpp"
#include "platform/http_session.hpp"
#include "platform/platform_profile.hpp"
#include "runtime/controller_client.hpp"
#include "runtime/core_supervisor.hpp"
#include "runtime/proxy_selection.hpp"

namespace lumox {

class SystemProxy;

// The page's configuration commands: the payload of ports and state, the
// subscription download, the routing of whatever the front-end writes, and
// the rebuild-and-run of the stored configuration.
class ConfigCommands {
public:
    static constexpr auto downloadTimeout = std::chrono::seconds(60);
    // The largest subscription accepted, after decompression: the largest
    // real panel answers are a few MiB.
    static constexpr std::size_t maxSubscriptionBytes = 32u << 20;

    struct Parts {
        const Platform& platform;
        const DataPaths& paths;
        RuntimePorts ports;
        SettingsStore& settings;
        const ProtectedStore& store;
        RuntimeConfigBuilder& runtimeConfig;
        ControllerClient& controller;
        CoreSupervisor& supervisor;
        ProxySelection& selection;
        SystemProxy& systemProxy;
        DiagnosticLog& log;
        HttpSession& session;
    };

    explicit ConfigCommands(Parts parts) : parts_(parts) {}

    Json configPayload();
    void updateRuntimeConfig(const Json& patch, Resolve resolve, Reject reject);
    void updateConfig(const Json& args, Resolve resolve, Reject reject);
    void writeConfig(const Json& args, Resolve resolve, Reject reject);
    void putConfig(const Json& args, Resolve resolve, Reject reject);

private:
    void download(const std::string& address, Resolve resolve, Reject reject);
    void installDownloadedSubscription(const std::string& body, Resolve resolve, Reject reject);

    Parts parts_;
};

}  // namespace lumox

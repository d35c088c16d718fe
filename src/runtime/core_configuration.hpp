#pragma once

#include "config/protected_store.hpp"
#include "config/runtime_config_builder.hpp"
#include "config/settings_store.hpp"
#include "platform/http/http_session.hpp"
#include "platform/vocabulary/completion.hpp"
#include "platform/vocabulary/data_paths.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/controller/controller_client.hpp"
#include "runtime/core_supervisor.hpp"
#include "runtime/proxy_selection.hpp"

#include <chrono>
#include <cstddef>
#include <string>

namespace lumox {

// The running core's configuration: the subscription download that feeds
// it, changes to the running configuration (the routing mode), and the
// rebuild-and-run of the stored one.
class CoreConfiguration {
public:
    static constexpr auto downloadTimeout = std::chrono::seconds(60);
    // The largest subscription accepted, after decompression: the largest
    // real panel answers are a few MiB.
    static constexpr std::size_t maxSubscriptionBytes = 32u << 20;

    struct Parts {
        const DataPaths& paths;
        SettingsStore& settings;
        const ProtectedStore& store;
        RuntimeConfigBuilder& runtimeConfig;
        ControllerClient& controller;
        CoreSupervisor& supervisor;
        ProxySelection& selection;
        DiagnosticLog& log;
        HttpSession& session;
    };

    explicit CoreConfiguration(Parts parts) : parts_(parts) {}

    // Sends `patch` (controller settings, an object) to the running core,
    // starting it when needed. A routing mode in it is first brought to its
    // canonical spelling and stored, and is applied even when it cannot be
    // stored; an empty patch completes at once.
    void patchRuntimeConfig(Json patch, Completion completion);
    // Downloads the subscription at `address` (short links and application
    // paths rewritten first), stores it protected, and runs the configuration
    // built from it with the remembered node selected again.
    void downloadSubscription(const std::string& address, Completion completion);
    // Rebuilds the runtime configuration from the stored subscription and
    // has the core run it; completes at once when there is nothing to run,
    // and with coreNotInstalled when a core had to be started and none is
    // installed.
    void applyStoredConfig(Completion completion);

private:
    void installDownloadedSubscription(const std::string& body, Completion completion);

    Parts parts_;
};

}  // namespace lumox

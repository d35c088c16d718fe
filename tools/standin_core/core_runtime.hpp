#pragma once

#include "standin_core/connection_registry.hpp"
#include "standin_core/core_config.hpp"
#include "standin_core/go_json.hpp"
#include "standin_core/inbound_listener.hpp"
#include "standin_core/proxy_state.hpp"
#include "standin_core/stop_signal.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace lumox::standin {

// The running core: its configuration, proxies, listeners and connections,
// and the operations the controller offers on them.
class CoreRuntime {
public:
    // tunPermitted: whether TUN mode may come up (the administrator rights
    // were granted); without it a configuration asking for TUN runs without.
    CoreRuntime(std::filesystem::path configFile, const CoreConfig& config, bool tunPermitted);

    // Opens the listeners of the starting configuration.
    void start();
    // Stops every listener and connection; false when some connection's
    // thread did not finish in time.
    bool shutdown();

    ProxyState& proxies() { return proxies_; }
    ConnectionRegistry& connections() { return connections_; }
    const StopSignal& stopSignal() const { return stop_; }
    // The controller's secret, as read at start (reloads do not change it).
    const std::string& secret() const { return secret_; }

    // GET /configs.
    GoValue generalSettings() const;
    // PATCH /configs; false when the body is invalid (nothing is changed).
    bool patch(const nlohmann::json& body);
    // PUT /configs: applies payload when it is not empty, else the file at path
    // (the -f file when path is empty). With force the listeners follow the new
    // ports, otherwise they stay as they are. Returns the reason on failure, in
    // which case nothing changes.
    std::optional<std::string> reload(const std::string& path, const std::string& payload, bool force);

private:
    // Applies settings and reports a TUN request that cannot be met.
    void applyGeneral(const GeneralSettings& settings, bool applyInbound);

    const std::filesystem::path configFile_;
    const std::string secret_;
    const bool tunPermitted_;
    StopSignal stop_;
    ConnectionRegistry connections_;
    ProxyState proxies_;
    mutable std::mutex mutex_;  // guards general_ and inbounds_
    GeneralSettings general_;
    InboundSet inbounds_;
};

}  // namespace lumox::standin

#pragma once

#include "bridge/command_table.hpp"
#include "platform/diagnostic_log.hpp"
#include "config/settings_store.hpp"
#include "runtime/controller_client.hpp"
#include "runtime/core_supervisor.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace lumox {

class SystemProxy;

// The group and node of a "setProxy" call.
std::pair<std::string, std::string> parseSetProxyArgs(const Json& args);

// The node the user chose: selected in a selector group of the core,
// remembered in memory and in the settings file, re-applied after every
// (re)start, with a fallback to the group that holds the node.
class ProxySelection {
public:
    using SelectCompletion = std::function<void(std::optional<BridgeError> error)>;

    ProxySelection(ControllerClient& controller, CoreSupervisor& supervisor, SystemProxy& systemProxy,
                   SettingsStore& settings, DiagnosticLog& log);

    // Start-up: the remembered pair from the settings file.
    void loadRemembered(std::string group, std::string name);
    RememberedSelection remembered() const;

    void setProxy(const Json& args, Resolve resolve, Reject reject);
    void selectProxy(const std::string& group, const std::string& name, SelectCompletion completion);
    void findSelectorGroup(const std::string& node, std::function<void(std::optional<std::string>)> completion);
    void saveLastSelectedProxy(const std::string& group, const std::string& name);
    void reapplyLastSelectedProxyIfNeeded(std::function<void()> completion);

    // The group a check or re-apply addresses: the remembered one, else SELECT.
    std::string effectiveGroup() const;

    // The core's group for a group the page addresses: "SELECT" stands for
    // the group the page shows under that name when the core has none (the
    // alias rule of the server list); any other group is itself.
    void resolveSelectorGroup(const std::string& group, std::function<void(std::string)> completion);

private:
    void putSelection(const std::string& group, const std::string& name, SelectCompletion completion);
    void selectedIn(const std::string& group, const std::string& name, SelectCompletion completion);
    void followInGlobal(const std::string& group, std::function<void()> completion);

    ControllerClient& controller_;
    CoreSupervisor& supervisor_;
    SystemProxy& systemProxy_;
    SettingsStore& settings_;
    DiagnosticLog& log_;

    mutable std::mutex mutex_;
    std::string lastSelectedProxyGroup_{selectorGroup};
    std::string lastSelectedProxyName_;
};

}  // namespace lumox

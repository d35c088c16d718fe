#pragma once

#include "config/settings_store.hpp"
#include "platform/vocabulary/completion.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "runtime/controller/controller_client.hpp"
#include "runtime/core_supervisor.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace lumox {

class SystemProxy;

// The node the user chose: selected in a selector group of the core,
// remembered in memory and in the settings file, re-applied after every
// (re)start, with a fallback to the group that holds the node. A remembered
// node that no group lists any more (gone from a refreshed subscription) is
// replaced by the main group's current node, else its first node.
class ProxySelection {
public:
    // Told the remembered node and the node that replaced it.
    using ReplacementHandler = std::function<void(const std::string& previous, const std::string& current)>;

    ProxySelection(ControllerClient& controller, CoreSupervisor& supervisor, SystemProxy& systemProxy,
                   SettingsStore& settings, DiagnosticLog& log);

    // Start-up: the remembered pair from the settings file.
    void loadRemembered(std::string group, std::string name);
    RememberedSelection remembered() const;

    // The user's choice: remembered and stored at once, then selected in the
    // core once it runs. Comes to true when selected, false when not tried
    // (no node named, or no core to ask), or the core's refusal.
    void setProxy(std::string group, std::string name, std::function<void(Outcome<bool>)> completion);
    void selectProxy(const std::string& group, const std::string& name, Completion completion);
    void findSelectorGroup(const std::string& node, std::function<void(std::optional<std::string>)> completion);
    void saveLastSelectedProxy(const std::string& group, const std::string& name);
    void reapplyLastSelectedProxyIfNeeded(std::function<void()> completion);
    void setReplacementHandler(ReplacementHandler handler);

    // The group a check or re-apply addresses: the remembered one, else SELECT.
    std::string effectiveGroup() const;

    // The core's group for a group the page addresses: "SELECT" stands for
    // the group the page shows under that name when the core has none (the
    // alias rule of the server list); any other group is itself.
    void resolveSelectorGroup(const std::string& group, std::function<void(std::string)> completion);

private:
    void putSelection(const std::string& group, const std::string& name, Completion completion);
    void selectedIn(const std::string& group, const std::string& name, Completion completion);
    void followInGlobal(const std::string& group, std::function<void()> completion);
    void replaceVanishedNode(const std::string& group, const std::string& name, std::function<void()> completion);

    ControllerClient& controller_;
    CoreSupervisor& supervisor_;
    SystemProxy& systemProxy_;
    SettingsStore& settings_;
    DiagnosticLog& log_;

    mutable std::mutex mutex_;
    std::string lastSelectedProxyGroup_{selectorGroup};
    std::string lastSelectedProxyName_;
    ReplacementHandler onReplaced_;
};

}  // namespace lumox

#pragma once

#include "config/protected_store.hpp"
#include "config/settings_store.hpp"
#include "platform/vocabulary/data_paths.hpp"
#include "platform/vocabulary/diagnostic_log.hpp"
#include "platform/vocabulary/ports.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace lumox {

// Builds the core's configuration from the stored subscription and keeps it
// twice: scrambled (the copy that survives) and as the plain runtime file the
// core reads, which exists only while the core needs it.
class RuntimeConfigBuilder {
public:
    RuntimeConfigBuilder(const DataPaths& paths, const ProtectedStore& store, const SettingsStore& settings,
                         DiagnosticLog& log, RuntimePorts ports = {}, std::function<std::string()> controllerSecret = {});

    // The runtime configuration text for a subscription (pure). Takes the
    // subscription by value and frees each stage as soon as the next exists.
    static std::string buildRuntimeConfigText(std::string subscription, std::string_view mode, bool tun,
                                              const RuntimePorts& ports = {}, std::string_view controllerSecret = {});
    // buildRuntimeConfigText, then its top level read as the core reads it
    // (checkRuntimeConfigTopLevel): throws std::runtime_error naming what the
    // subscription set that the core must not be given.
    static std::string buildCheckedRuntimeConfigText(std::string subscription, std::string_view mode, bool tun,
                                                     const RuntimePorts& ports = {},
                                                     std::string_view controllerSecret = {});

    // Rebuilds both copies from the stored subscription; nothing to do when
    // none is stored. Throws the first failing read or write, or the refusal
    // of the built text, before anything is written.
    void normalizeTmpYaml(bool tun);

    std::string readRawSubscriptionConfigText() const;
    // Makes sure the runtime file exists before the core starts; false when
    // no configuration exists or a step failed (logged).
    bool prepareRuntimeConfigFile();
    bool hasRawSubscriptionConfig() const;
    bool hasRunnableConfig() const;
    void removeRuntimePlaintextConfigs();
    // Shutdown: removes the plain files and keeps them from being written
    // again; a rebuild still running updates the scrambled copy only.
    void closeRuntimePlaintextConfigs();
    void writeRuntimeConfig(std::string_view text) { writeRuntimeConfigData(text); }
    void writeRuntimeConfigData(std::string_view bytes);

private:
    const DataPaths& paths_;
    const ProtectedStore& store_;
    const SettingsStore& settings_;
    DiagnosticLog& log_;
    RuntimePorts ports_;
    std::function<std::string()> controllerSecret_;

    // Held while a plain file is written or removed.
    std::mutex plaintextMutex_;
    bool plaintextClosed_ = false;
};

}  // namespace lumox

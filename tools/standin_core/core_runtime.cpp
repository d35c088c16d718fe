#include "standin_core/core_runtime.hpp"

#include "standin_core/core_log.hpp"
#include "standin_core/general_settings.hpp"
#include "standin_core/yaml_values.hpp"


namespace lumox::standin {
namespace {

constexpr std::chrono::seconds connectionShutdownLimit{2};

}  // namespace

CoreRuntime::CoreRuntime(std::filesystem::path configFile, const CoreConfig& config, bool tunPermitted)
    : configFile_(std::move(configFile)),
      secret_(config.secret),
      tunPermitted_(tunPermitted),
      proxies_(config),
      general_(config.general),
      inbounds_(connections_, stop_) {}

void CoreRuntime::start() {
    std::lock_guard lock(mutex_);
    applyGeneral(general_, true);
}

bool CoreRuntime::shutdown() {
    stop_.trigger();
    {
        std::lock_guard lock(mutex_);
        inbounds_.closeAll();
    }
    return connections_.closeAllAndWait(connectionShutdownLimit);
}

void CoreRuntime::applyGeneral(const GeneralSettings& settings, bool applyInbound) {
    general_ = settings;
    if (applyInbound) inbounds_.apply(general_.inbound);
    // Every apply tries TUN again, as the core does; without the rights it
    // fails, logged on standard output and the core runs on (mihomo
    // listener/listener.go ReCreateTun, listener/sing_tun/server.go).
    if (general_.tun.enable && !tunPermitted_)
        logError("Start TUN listening error: configure tun interface: operation not permitted");
}

GoValue CoreRuntime::generalSettings() const {
    std::lock_guard lock(mutex_);
    const ListeningPorts ports{inbounds_.httpPort(), inbounds_.socksPort(), inbounds_.mixedPort()};
    return renderGeneralSettings(general_, ports, general_.tun.enable && tunPermitted_);
}

bool CoreRuntime::patch(const nlohmann::json& body) {
    std::lock_guard lock(mutex_);
    std::optional<GeneralSettings> patched = patchGeneralSettings(general_, body);
    if (!patched) return false;
    applyGeneral(*patched, true);
    return true;
}

std::optional<std::string> CoreRuntime::reload(const std::string& path, const std::string& payload, bool force) {
    CoreConfig config;
    try {
        if (!payload.empty()) {
            config = parseConfigText(payload);
        } else {
            const std::filesystem::path file = path.empty() ? configFile_ : std::filesystem::path(path);
            if (!file.is_absolute()) return "path is not a absolute path";
            config = readConfigFile(file);
        }
    } catch (const ConfigError& error) {
        return error.what();
    }
    std::lock_guard lock(mutex_);
    proxies_.replace(config);
    GeneralSettings settings = config.general;
    // Without force the listeners, and the settings that shape them, stay.
    if (!force) settings.inbound = general_.inbound;
    applyGeneral(settings, force);
    return std::nullopt;
}

}  // namespace lumox::standin

#include "config/runtime_config_builder.hpp"

#include "config/runtime_config_check.hpp"
#include "config/runtime_config_text.hpp"
#include "config/subscription_sanitizer.hpp"
#include "platform/system/files.hpp"
#include "platform/text/utf8.hpp"

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace lumox {
namespace {

// Reads a plain file that must hold UTF-8 text.
std::string readUtf8File(const std::filesystem::path& path) {
    auto bytes = readWholeFile(path);
    if (!bytes) {
        throw std::filesystem::filesystem_error("cannot read file", path,
                                                std::error_code(errno ? errno : ENOENT, std::generic_category()));
    }
    if (!isValidUtf8(*bytes)) throw std::runtime_error("the file " + path.string() + " is not UTF-8 text");
    return std::move(*bytes);
}

}  // namespace

RuntimeConfigBuilder::RuntimeConfigBuilder(const DataPaths& paths, const ProtectedStore& store,
                                           const SettingsStore& settings, DiagnosticLog& log, RuntimePorts ports,
                                           std::function<std::string()> controllerSecret)
    : paths_(paths),
      store_(store),
      settings_(settings),
      log_(log),
      ports_(ports),
      controllerSecret_(std::move(controllerSecret)) {}

std::string RuntimeConfigBuilder::buildRuntimeConfigText(std::string subscription, std::string_view mode, bool tun,
                                                         const RuntimePorts& ports, std::string_view controllerSecret) {
    std::string text = removeTopLevelYamlBlocks(subscription, subscriptionOnlyBlocks);
    std::string().swap(subscription);
    text = removeForcedKeyLines(text);
    text = sanitizeSubscriptionYaml(text);
    text = ensureRule(ensuredRejectQuicRule, text);
    text += runtimeSettingsTail(mode, tun, ports, controllerSecret);
    return text;
}

std::string RuntimeConfigBuilder::buildCheckedRuntimeConfigText(std::string subscription, std::string_view mode,
                                                                bool tun, const RuntimePorts& ports,
                                                                std::string_view controllerSecret) {
    std::string text = buildRuntimeConfigText(std::move(subscription), mode, tun, ports, controllerSecret);
    if (const auto refusal = checkRuntimeConfigTopLevel(text, runtimeSettingsTail(mode, tun, ports, controllerSecret)))
        throw std::runtime_error(*refusal);
    return text;
}

void RuntimeConfigBuilder::normalizeTmpYaml(bool tun) {
    if (!hasRawSubscriptionConfig()) return;
    const std::string text =
        buildCheckedRuntimeConfigText(readRawSubscriptionConfigText(), settings_.readModeSetting(), tun, ports_,
                               controllerSecret_ ? controllerSecret_() : std::string());
    store_.writeProtectedString(text, paths_.protectedConfigPath);
    writeRuntimeConfig(text);
}

std::string RuntimeConfigBuilder::readRawSubscriptionConfigText() const {
    if (fileExists(paths_.protectedRawConfigPath)) {
        std::string content = store_.readProtectedData(paths_.protectedRawConfigPath);
        return isValidUtf8(content) ? content : std::string();
    }
    if (fileExists(paths_.tmpYamlPath)) return readUtf8File(paths_.tmpYamlPath);
    return readUtf8File(paths_.legacyTmpYamlPath);
}

bool RuntimeConfigBuilder::prepareRuntimeConfigFile() {
    {
        std::lock_guard lock(plaintextMutex_);
        if (plaintextClosed_) return false;
    }
    try {
        if (fileExists(paths_.protectedConfigPath)) {
            writeRuntimeConfigData(store_.readProtectedData(paths_.protectedConfigPath));
            return true;
        }
        if (fileExists(paths_.configYamlPath)) {
            ProtectedStore::protectFile(paths_.configYamlPath);
            return true;
        }
        if (fileExists(paths_.legacyConfigYamlPath)) {
            const std::string text = readUtf8File(paths_.legacyConfigYamlPath);
            store_.writeProtectedString(text, paths_.protectedConfigPath);
            writeRuntimeConfig(text);
            std::filesystem::remove(paths_.legacyConfigYamlPath);
            return true;
        }
        return false;
    } catch (const std::exception& error) {
        log_.append(std::string("native.config.runtime.error: ") + error.what());
        return false;
    }
}

bool RuntimeConfigBuilder::hasRawSubscriptionConfig() const {
    return fileExists(paths_.protectedRawConfigPath) || fileExists(paths_.tmpYamlPath) ||
           fileExists(paths_.legacyTmpYamlPath);
}

bool RuntimeConfigBuilder::hasRunnableConfig() const {
    return fileExists(paths_.protectedConfigPath) || fileExists(paths_.configYamlPath) ||
           fileExists(paths_.legacyConfigYamlPath);
}

void RuntimeConfigBuilder::removeRuntimePlaintextConfigs() {
    std::lock_guard lock(plaintextMutex_);
    for (const auto* file : {&paths_.tmpYamlPath, &paths_.configYamlPath}) {
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    }
}

void RuntimeConfigBuilder::closeRuntimePlaintextConfigs() {
    {
        std::lock_guard lock(plaintextMutex_);
        plaintextClosed_ = true;
    }
    removeRuntimePlaintextConfigs();
}

void RuntimeConfigBuilder::writeRuntimeConfigData(std::string_view bytes) {
    std::lock_guard lock(plaintextMutex_);
    if (plaintextClosed_) return;
    writeFileAtomically(paths_.configYamlPath, bytes, 0600);
    ProtectedStore::protectFile(paths_.configYamlPath);
}

}  // namespace lumox

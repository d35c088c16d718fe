#include "runtime/core_configuration.hpp"

#include "config/mode_spelling.hpp"
#include "config/subscription_address.hpp"
#include "platform/http/address_parts.hpp"
#include "platform/tasks/global_queue.hpp"
#include "runtime/stored_files_snapshot.hpp"

#include <memory>
#include <vector>

namespace lumox {
namespace {

BridgeError describe(const std::exception& error) { return BridgeError::failure(error.what()); }

}  // namespace

void CoreConfiguration::patchRuntimeConfig(Json patch, Completion completion) {
    Json body = patch.is_object() ? std::move(patch) : Json::object();
    std::optional<BridgeError> saveError;
    auto mode = body.find("mode");
    if (mode != body.end() && mode->is_string()) {
        if (auto canonical = normalizedMihomoMode(mode->get_ref<const std::string&>())) {
            body["mode"] = *canonical;
            try {
                parts_.settings.update([&](Json& settings) { settings["mode"] = *canonical; });
            } catch (const std::exception& error) {
                parts_.log.append(std::string("native.mode.save.error: ") + error.what());
                saveError = describe(error);
            }
            parts_.log.append("native.mode.set: " + *canonical);
        }
    }
    if (body.empty()) {
        completion(std::nullopt);
        return;
    }
    parts_.supervisor.ensureMihomoRunning([this, body, saveError, completion = std::move(completion)](bool running) {
        if (!running) {
            // Neither saved nor applied: the write error is what the page
            // needs to see.
            completion(saveError.value_or(BridgeError::mihomoNotRunning()));
            return;
        }
        parts_.controller.configs().patch(body, [this, completion](const ControllerResult& result) {
            // The core refuses a bad value with a status outside 2xx and a
            // message; that is a failure, not a change.
            if (auto error = controllerError(result)) {
                parts_.log.append("native.config.update.error: " + error->description);
                completion(std::move(error));
                return;
            }
            parts_.controller.connections().closeConnections([completion] { completion(std::nullopt); });
        });
    });
}

void CoreConfiguration::downloadSubscription(const std::string& address, Completion completion) {
    const std::string url = rewriteSubscribeUrl(address);
    if (!isValidHttpURL(url)) {
        completion(BridgeError::missingSubscribeURL());
        return;
    }
    HttpRequest request;
    request.url = url;
    request.timeout = downloadTimeout;
    request.maxBodyBytes = maxSubscriptionBytes;
    request.headers = {{"User-Agent", "clash.meta"}};
    parts_.session.send(std::move(request), [this, completion = std::move(completion)](HttpResult result) {
        if (const auto* failure = std::get_if<HttpFailure>(&result)) {
            completion(BridgeError::network(failure->code, failure->description));
            return;
        }
        const HttpResponse& response = std::get<HttpResponse>(result);
        if (response.status < 200 || response.status > 299 || response.body.empty()) {
            completion(BridgeError::httpStatus(response.status, "subscribe HTTP " + std::to_string(response.status)));
            return;
        }
        installDownloadedSubscription(response.body, completion);
    });
}

// A new subscription replaces the stored one only once the core runs the
// configuration built from it: on any failure on the way (the build refuses
// it, the core refuses it, the core does not start with it) the previous
// subscription and configuration are put back, so the next start runs what
// ran before. With no core installed at all it is kept.
void CoreConfiguration::installDownloadedSubscription(const std::string& body, Completion completion) {
    auto previous = std::make_shared<StoredFilesSnapshot>(
        std::vector{parts_.paths.protectedRawConfigPath, parts_.paths.protectedConfigPath});
    auto failed = [this, previous, completion](BridgeError error) {
        try {
            previous->restore();
            parts_.log.append("native.subscription.restored: " + error.description);
        } catch (const std::exception& restoreError) {
            parts_.log.append(std::string("native.subscription.restore.error: ") + restoreError.what());
        }
        completion(std::move(error));
    };
    try {
        parts_.store.writeProtectedData(body, parts_.paths.protectedRawConfigPath);
        parts_.runtimeConfig.normalizeTmpYaml(parts_.settings.readTunSetting());
    } catch (const std::exception& error) {
        failed(describe(error));
        return;
    }
    applyStoredConfig([this, previous, failed, completion](std::optional<BridgeError> error) {
        // Without a core nothing refused the subscription: it stays, built and
        // checked, for the core the user installs.
        if (error && error->code == BridgeError::coreNotInstalledCode) {
            completion(std::move(error));
            return;
        }
        if (error) {
            // A core that refused a reload still runs what it ran; one that
            // could not start with the new files (a restart, as with TUN on)
            // is started again on the previous ones.
            try {
                previous->restore();
            } catch (const std::exception& restoreError) {
                parts_.log.append(std::string("native.subscription.restore.error: ") + restoreError.what());
                completion(std::move(error));
                return;
            }
            parts_.supervisor.ensureMihomoRunning([this, failed, error = std::move(*error)](bool running) mutable {
                if (!running) parts_.log.append("native.subscription.restore.notRunning");
                failed(std::move(error));
            });
            return;
        }
        parts_.selection.reapplyLastSelectedProxyIfNeeded([completion] { completion(std::nullopt); });
    });
}

void CoreConfiguration::applyStoredConfig(Completion completion) {
    globalQueue().async([this, completion = std::move(completion)] {
        parts_.supervisor.ensureGeoDataFiles();
        if (parts_.runtimeConfig.hasRawSubscriptionConfig()) {
            try {
                parts_.runtimeConfig.normalizeTmpYaml(parts_.settings.readTunSetting());
            } catch (const std::exception& error) {
                completion(describe(error));
                return;
            }
        }
        if (!parts_.runtimeConfig.hasRunnableConfig()) {
            completion(std::nullopt);
            return;
        }
        parts_.supervisor.reloadOrRestartMihomo(completion);
    });
}

}  // namespace lumox

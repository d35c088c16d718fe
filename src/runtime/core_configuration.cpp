#include "runtime/core_configuration.hpp"

#include "config/mode_spelling.hpp"
#include "config/subscription_address.hpp"
#include "platform/address_parts.hpp"
#include "platform/global_queue.hpp"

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
        parts_.controller.httpJSON("PATCH", parts_.controller.base() + "/configs", body,
                                   [this, completion](const ControllerResult& result) {
                                       // The core refuses a bad value with a status outside 2xx and a
                                       // message; that is a failure, not a change.
                                       if (auto error = controllerError(result)) {
                                           parts_.log.append("native.config.update.error: " + error->description);
                                           completion(std::move(error));
                                           return;
                                       }
                                       parts_.controller.closeConnections([completion] { completion(std::nullopt); });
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

void CoreConfiguration::installDownloadedSubscription(const std::string& body, Completion completion) {
    try {
        parts_.store.writeProtectedData(body, parts_.paths.protectedRawConfigPath);
        parts_.runtimeConfig.normalizeTmpYaml(parts_.settings.readTunSetting());
    } catch (const std::exception& error) {
        completion(describe(error));
        return;
    }
    applyStoredConfig([this, completion](std::optional<BridgeError> error) {
        if (error) {
            completion(std::move(error));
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
        parts_.supervisor.reloadOrRestartMihomo([this, completion](bool ok) {
            if (ok) {
                completion(std::nullopt);
                return;
            }
            // A start that failed for want of a core says so, and where to put one.
            const CoreLookup core = parts_.supervisor.locateCore();
            if (const auto* missing = std::get_if<MissingCore>(&core)) {
                completion(BridgeError::coreNotInstalled(missing->reason));
            } else {
                completion(BridgeError::mihomoStartTimeout());
            }
        });
    });
}

}  // namespace lumox

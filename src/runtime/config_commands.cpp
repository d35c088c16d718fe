/*
 * Carries out the page's configuration calls by working out what the arguments mean and passing
 * them on. A patch or a mode goes to updateRuntimeConfig, which saves the mode and sends the
 * change to the running core. A subscription address is downloaded, stored and normalised, and
 * then putConfig reloads the core and the last node is selected again. writeConfig accepts the
 * widest range of arguments and hands over to the others. Most results arrive later through
 * resolve or reject, and the callbacks hold `this`, so the object must outlive them.
 */
#include "runtime/config_commands.hpp"

#include "config/mode_spelling.hpp"
#include "platform/address_parts.hpp"
#include "platform/global_queue.hpp"
#include "platform/unicode_text.hpp"
#include "runtime/system_proxy.hpp"
#include "config/subscription_address.hpp"

namespace lumox {
namespace {

// Gives a caught exception the form the page gets, with its text as the description and code 0.
BridgeError describe(const std::exception& error) { return BridgeError::failure(error.what()); }

}  // namespace

Json ConfigCommands::configPayload() {
    Json payload = {
        {"httpProxyPort", parts_.ports.http},
        {"socks5ProxyPort", parts_.ports.socks},
        {"localApiPort", parts_.ports.controller},
        {"localApiUrl", parts_.ports.controllerBaseURL()},
        {"platform", parts_.platform.name()},
        {"mode", parts_.settings.readModeSetting()},
        {"autoLaunch", parts_.settings.isAutoLaunchEnabled()},
        {"proxyEnabled", parts_.systemProxy.isSystemProxyDesired()},
    };
    // trimUnicodeWhitespace returns a view into the name it is given, so the result is copied into
    // a string within the same expression.
    const std::string name(trimUnicodeWhitespace(parts_.selection.remembered().name));
    if (!name.empty()) {
        // The same name goes out under five keys. When no node is remembered the keys are left
        // out, not sent empty.
        for (const char* key : {"nodeName", "proxyName", "currentProxyName", "selectedProxy", "currentNode"}) payload[key] = name;
    }
    return payload;
}

// A patch that is no object counts as an empty one and resolves with true without starting the
// core. A mode that normalizedMihomoMode does not know is neither saved nor changed, but still
// goes to the core, which may refuse it.
void ConfigCommands::updateRuntimeConfig(const Json& patch, Resolve resolve, Reject reject) {
    Json body = patch.is_object() ? patch : Json::object();
    std::optional<BridgeError> saveError;
    auto mode = body.find("mode");
    if (mode != body.end() && mode->is_string()) {
        if (auto canonical = normalizedMihomoMode(mode->get_ref<const std::string&>())) {
            body["mode"] = *canonical;
            try {
                parts_.settings.update([&](Json& settings) { settings["mode"] = *canonical; });
            } catch (const std::exception& error) {
                parts_.log.append(std::string("native.mode.save.error: ") + error.what());
                // A failed save does not end the call, since the core can still take the mode. The
                // error is kept for the case that the core is not running either.
                saveError = describe(error);
            }
            parts_.log.append("native.mode.set: " + *canonical);
        }
    }
    if (body.empty()) {
        resolve(true);
        return;
    }
    parts_.supervisor.ensureMihomoRunning([this, body, saveError, resolve = std::move(resolve),
                                           reject = std::move(reject)](bool running) {
        if (!running) {
            // Neither saved nor applied: the write error is what the page
            // needs to see.
            reject(saveError.value_or(BridgeError::mihomoNotRunning()));
            return;
        }
        parts_.controller.httpJSON("PATCH", parts_.controller.base() + "/configs", body,
                                   [this, resolve, reject](const ControllerResult& result) {
                                       // The core refuses a bad value with a status outside 2xx and a
                                       // message; that is a failure, not a change.
                                       if (auto error = controllerError(result)) {
                                           parts_.log.append("native.config.update.error: " + error->description);
                                           reject(*error);
                                           return;
                                       }
                                       // The page gets its answer only once closeConnections has
                                       // reported back.
                                       parts_.controller.closeConnections([resolve] { resolve(true); });
                                   });
    });
}

// The first argument decides: an object is a patch, even an empty one, and a string that is no
// mode must be a subscription address. A missing argument and an unusable address are rejected
// with the same error.
void ConfigCommands::updateConfig(const Json& args, Resolve resolve, Reject reject) {
    const Json* first = args.is_array() && !args.empty() ? &args[0] : nullptr;
    if (first && first->is_object()) {
        updateRuntimeConfig(*first, std::move(resolve), std::move(reject));
        return;
    }
    // Asked before the address test, so that an argument recognised as a mode is not turned down
    // as a bad address.
    if (auto mode = runtimeModeFromArgs(args)) {
        updateRuntimeConfig(Json{{"mode", *mode}}, std::move(resolve), std::move(reject));
        return;
    }
    if (!first || !first->is_string()) {
        reject(BridgeError::missingSubscribeURL());
        return;
    }
    // The rewritten address is the one that is checked and downloaded, not the one the page sent.
    const std::string address = rewriteSubscribeUrl(first->get<std::string>());
    if (!isValidHttpURL(address)) {
        reject(BridgeError::missingSubscribeURL());
        return;
    }
    download(address, std::move(resolve), std::move(reject));
}

void ConfigCommands::download(const std::string& address, Resolve resolve, Reject reject) {
    HttpRequest request;
    request.url = address;
    request.timeout = downloadTimeout;
    request.maxBodyBytes = maxSubscriptionBytes;
    request.headers = {{"User-Agent", "clash.meta"}};
    parts_.session.send(std::move(request), [this, resolve = std::move(resolve), reject = std::move(reject)](HttpResult result) {
        if (const auto* failure = std::get_if<HttpFailure>(&result)) {
            reject(BridgeError::network(failure->code, failure->description));
            return;
        }
        const HttpResponse& response = std::get<HttpResponse>(result);
        // An empty body is a failure even with status 200, so it never replaces the stored
        // subscription. The error then carries 200 as its code.
        if (response.status < 200 || response.status > 299 || response.body.empty()) {
            reject(BridgeError::httpStatus(response.status, "subscribe HTTP " + std::to_string(response.status)));
            return;
        }
        installDownloadedSubscription(response.body, resolve, reject);
    });
}

void ConfigCommands::installDownloadedSubscription(const std::string& body, Resolve resolve, Reject reject) {
    try {
        // normalizeTmpYaml is given only the TUN setting and not the body, so the download has to
        // be stored before it runs. An exception from either step rejects the call before the core
        // is touched.
        parts_.store.writeProtectedData(body, parts_.paths.protectedRawConfigPath);
        parts_.runtimeConfig.normalizeTmpYaml(parts_.settings.readTunSetting());
    } catch (const std::exception& error) {
        reject(describe(error));
        return;
    }
    putConfig(
        Json::array(),
        [this, resolve](const Json& value) {
            // The node is selected again only after the reload has succeeded, and the page's
            // promise waits for that too. A failed reload goes straight to reject.
            parts_.selection.reapplyLastSelectedProxyIfNeeded([resolve, value] { resolve(value); });
        },
        reject);
}

// The order of the tests matters, because an address, a mode and a node name can all be strings.
// What is neither of the first two and not blank is taken as a node name, so a new kind of string
// argument must be tested before that point.
void ConfigCommands::writeConfig(const Json& args, Resolve resolve, Reject reject) {
    const Json* first = args.is_array() && !args.empty() ? &args[0] : nullptr;
    if (first && first->is_string() && isValidHttpURL(rewriteSubscribeUrl(first->get<std::string>()))) {
        updateConfig(args, std::move(resolve), std::move(reject));
        return;
    }
    if (auto mode = runtimeModeFromArgs(args)) {
        updateRuntimeConfig(Json{{"mode", *mode}}, std::move(resolve), std::move(reject));
        return;
    }
    if (first && first->is_string() && !trimUnicodeWhitespace(first->get_ref<const std::string&>()).empty()) {
        // Only the first argument is passed on, in a new array; an object further down goes to
        // setProxy with all of args.
        parts_.selection.setProxy(Json::array({*first}), std::move(resolve), std::move(reject));
        return;
    }
    if (first && first->is_object() && !trimUnicodeWhitespace(parseSetProxyArgs(args).second).empty()) {
        parts_.selection.setProxy(args, std::move(resolve), std::move(reject));
        return;
    }
    putConfig(args, std::move(resolve), std::move(reject));
}

void ConfigCommands::putConfig(const Json& args, Resolve resolve, Reject reject) {
    const Json* first = args.is_array() && !args.empty() ? &args[0] : nullptr;
    // An empty object is not a patch here: it falls through to the reload below, whereas
    // updateConfig would resolve it at once without doing anything.
    if (first && first->is_object() && !first->empty()) {
        updateRuntimeConfig(*first, std::move(resolve), std::move(reject));
        return;
    }
    if (auto mode = runtimeModeFromArgs(args)) {
        updateRuntimeConfig(Json{{"mode", *mode}}, std::move(resolve), std::move(reject));
        return;
    }
    // The file work and the reload are handed to the global queue, so resolve and reject may be
    // called from there.
    globalQueue().async([this, resolve = std::move(resolve), reject = std::move(reject)] {
        parts_.supervisor.ensureGeoDataFiles();
        // With a stored subscription, the runtime file is built anew on each call, so a TUN
        // setting changed since the last one takes effect.
        if (parts_.runtimeConfig.hasRawSubscriptionConfig()) {
            try {
                parts_.runtimeConfig.normalizeTmpYaml(parts_.settings.readTunSetting());
            } catch (const std::exception& error) {
                reject(describe(error));
                return;
            }
        }
        // With nothing to run yet the call still counts as a success, and the core is left alone.
        if (!parts_.runtimeConfig.hasRunnableConfig()) {
            resolve(true);
            return;
        }
        parts_.supervisor.reloadOrRestartMihomo([resolve, reject](bool ok) {
            if (ok) {
                resolve(true);
            } else {
                reject(BridgeError::mihomoStartTimeout());
            }
        });
    });
}

}  // namespace lumox

// @ts-check
// The desktop client's programming interface the front-end calls:
// window.clash (configuration, nodes, connecting) and window.__lumox (the
// native settings), each a thin wrapper around a native command.

import { callNative, nativeLog } from "./bridge_runtime.js";
import { nativeCompactText, nativeTextEqualsAlias, nativeTextHasAlias } from "./localisation.js";
import { checkNativeSystemTime } from "./native_http.js";
import {
  applyRememberedSelectedProxy, applySelectedProxyToConfig, normalizeMihomoProxiesForClient,
  refreshDisplayedCurrentProxy, rememberCurrentProxyFromServers, rememberSelectedProxyFromArgs, scheduleProxyNamePatch,
} from "./proxy_display.js";
import { nativeConfigCommandFollowingMode } from "./mode_state.js";

export function nativeSettingsCache() {
  if (!window.__nativeSettingsCache || typeof window.__nativeSettingsCache !== "object") {
    window.__nativeSettingsCache = { mode: "rule", autoLaunch: false, tun: false };
  }
  return window.__nativeSettingsCache;
}

export function mergeNativeSettings(settings) {
  const cache = nativeSettingsCache();
  if (settings && typeof settings === "object" && !Array.isArray(settings)) Object.assign(cache, settings);
  return cache;
}

export function nativeModeFromValue(value) {
  const text = nativeCompactText(value).toLowerCase();
  if (text === "") return "";
  const modes = [["global", "globalMode"], ["rule", "ruleMode"], ["direct", "directMode"]];
  for (const [mode, key] of modes) {
    if (nativeTextEqualsAlias(text, key)) return mode;
  }
  const named = modes.filter(([, key]) => nativeTextHasAlias(text, key));
  return named.length === 1 ? named[0][0] : "";
}

export function normalizeModeArgs(args) {
  try {
    const list = Array.prototype.slice.call(args || []);
    if (list.length === 0) return list;
    const first = list[0];
    if (typeof first === "string") {
      const mode = nativeModeFromValue(first);
      return mode ? [{ mode }] : list;
    }
    if (first && typeof first === "object") {
      const mode = nativeModeFromValue(first.mode || first.routingMode || first.routing_mode);
      if (mode) return [Object.assign({}, first, { mode })].concat(list.slice(1));
    }
    return list;
  } catch {
    return args;
  }
}

export function isProxyStopSuppressed() {
  return Number(window.__nativeSuppressProxyStopUntil || 0) > Date.now();
}

// A connect or disconnect the front-end asks for itself: the connect
// buttons' handler must then know the proxy's state as well, or it takes the
// next tap for one that changes nothing.
function rememberNativeProxyEnabled(enabled) {
  return function (result) {
    nativeSettingsCache().proxyEnabled = enabled;
    document.documentElement.setAttribute("data-native-proxy-enabled", enabled ? "1" : "0");
    return result;
  };
}

export function suppressibleStop(name) {
  return function () {
    if (isProxyStopSuppressed()) {
      nativeLog("native.proxyStop.suppressed: " + name);
      return Promise.resolve(true);
    }
    return callNative(name, arguments).then(rememberNativeProxyEnabled(false));
  };
}

export function refreshCurrentProxySoon() {
  setTimeout(refreshDisplayedCurrentProxy, 80);
}

export function installClashBridge() {
  const existing = window.clash;
  if (existing && existing.__nativeBridgeVersion === 2) return;
  const clash = existing && (typeof existing === "object" || typeof existing === "function") ? existing : {};
  Object.assign(clash, {
    __nativeBridge: true,
    __nativeBridgeVersion: 2,
    httpProxyPort: 33210,
    socks5ProxyPort: 33211,
    localApiPort: 33212,
    localApiUrl: "http://127.0.0.1:33212",
    getConfig() {
      return callNative("getConfig", arguments).then(function (config) {
        const shaped = applySelectedProxyToConfig(config);
        scheduleProxyNamePatch("getConfig");
        return shaped;
      });
    },
    updateConfig() {
      return nativeConfigCommandFollowingMode("updateConfig", normalizeModeArgs(arguments));
    },
    writeConfig() {
      const args = normalizeModeArgs(arguments);
      rememberSelectedProxyFromArgs(args);
      return nativeConfigCommandFollowingMode("writeConfig", args).then(function (result) {
        refreshCurrentProxySoon();
        return result;
      });
    },
    putConfig() {
      return nativeConfigCommandFollowingMode("putConfig", normalizeModeArgs(arguments));
    },
    getServers() {
      return callNative("getServers", arguments).then(function (servers) {
        const shaped = applyRememberedSelectedProxy(normalizeMihomoProxiesForClient(servers));
        rememberCurrentProxyFromServers(shaped);
        scheduleProxyNamePatch("getServers");
        return shaped;
      });
    },
    setProxy() {
      rememberSelectedProxyFromArgs(arguments);
      return callNative("setProxy", arguments).then(function (result) {
        refreshCurrentProxySoon();
        return result;
      });
    },
    startProxy() {
      const args = arguments;
      // The clock check is advisory: the connect goes ahead whatever it finds.
      const connect = () => callNative("startProxy", args).then(rememberNativeProxyEnabled(true));
      return checkNativeSystemTime("startProxy").then(connect, connect);
    },
    closeProxy: suppressibleStop("closeProxy"),
    stopProxy: suppressibleStop("stopProxy"),
  });
  window.clash = clash;
}

let installedLumoxApi = null;

// Idempotent: a front-end that replaces window.__lumox gets the members back.
export function installLumoxApi() {
  if (installedLumoxApi && window.__lumox === installedLumoxApi) return;
  const lumox = window.__lumox && typeof window.__lumox === "object" ? window.__lumox : {};
  for (const name of ["getSettings", "setTun", "setAutoLaunch", "normalizeConfig", "getCoreInfo", "openLogFolder", "getDiagnostics",
    "watchTraffic", "testDelay"]) {
    lumox[name] = function () {
      return callNative(name, arguments);
    };
  }
  lumox.focusMainWindow = function () {
    try {
      window.focus();
    } catch {
      // Focusing is a courtesy.
    }
  };
  window.__lumox = lumox;
  installedLumoxApi = lumox;
}

// The settings cache and window.__lumox; window.clash follows in the bootstrap.
export function installPageApi() {
  nativeSettingsCache();
  installLumoxApi();
}

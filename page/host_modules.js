// @ts-check
// The desktop shell's environment the front-end was written for: a Node-style
// process object, the shell's globals and a module loader whose modules either
// do the real work natively (HTTP, links, launch at login, the credential
// files) or accept every call and give neutral values.

import { callNative, nativeLog } from "./bridge_runtime.js";
import { nativeDefaultHome, nativeHostPlatform } from "./build_settings.js";
import { openExternal } from "./external_links.js";
import { readVirtualAuthValue, virtualFileKey, writeVirtualAuthValue } from "./login_state.js";
import { rewriteApiUrl } from "./api_base.js";
import { nativeHttpRequest } from "./native_http.js";
import { mergeNativeSettings, nativeSettingsCache } from "./page_api.js";
import { markNativeStartup } from "./switch_sync.js";

export function installNativeProcess() {
  if (!window.process || typeof window.process !== "object") {
    window.process = {
      platform: nativeHostPlatform,
      env: { HOME: nativeDefaultHome },
      cwd: () => "/",
      nextTick: (fn) => setTimeout(fn, 0),
    };
    return;
  }
  if (!window.process.env || typeof window.process.env !== "object") window.process.env = {};
  if (!window.process.env.HOME) window.process.env.HOME = nativeDefaultHome;
}

export function installElectronGlobals() {
  if (window.__electronGlobals) return;
  const nothing = () => {};
  window.__electronGlobals = {
    isQuit: false,
    win: { show: nothing, hide: nothing, focus: nothing, restore: nothing, isMinimized: () => false },
    tray: { setContextMenu: nothing, setToolTip: nothing, setImage: nothing, on: nothing, once: nothing,
      destroy: nothing, popUpContextMenu: nothing },
  };
}

export function nativeHomeFolder() {
  return (window.process && window.process.env && window.process.env.HOME) || nativeDefaultHome;
}

// The shell's per-user data folder, in the form of the OS the build targets.
export function nativeUserDataFolder() {
  const home = nativeHomeFolder();
  return nativeHostPlatform === "darwin" ? home + "/Library/Application Support/lumox" : home + "/.local/share/lumox";
}

export function makeResponse(status, body, headers) {
  const response = {
    statusCode: status || 200,
    headers: headers || {},
    on(type, fn) {
      if (type === "data") setTimeout(() => fn(body || ""), 0);
      else if (type === "end") setTimeout(() => fn(), 0);
      return response;
    },
    resume() {},
  };
  return response;
}

// A function that accepts any call and any member chain, and is never taken
// for a promise.
export function callableStub(name) {
  const children = new Map();
  const nothing = () => {};
  let stub = null;
  const returnsStub = () => stub;
  const members = {
    on: returnsStub,
    once: returnsStub,
    send: nothing,
    close: nothing,
    destroy: nothing,
    setContextMenu: nothing,
    setToolTip: nothing,
    setImage: nothing,
    popUpContextMenu: nothing,
    buildFromTemplate: (template) => ({ template: template || [] }),
    getAllWindows: () => [],
    getPath: () => "/",
    getAppPath: () => "/",
    createFromPath: (value) => value || "",
    openExternal: (url) => openExternal(url),
    toString: () => "",
  };
  const target = function () {};
  stub = new Proxy(target, {
    apply: () => callableStub(name),
    construct: () => callableStub(name),
    get(_target, property) {
      if (typeof property === "symbol") return Reflect.get(target, property);
      if (property === "then") return undefined;
      if (property === "name") return name;
      if (property === "default") return stub;
      if (property === "__esModule") return true;
      if (Object.hasOwn(members, property)) return members[property];
      if (!children.has(property)) children.set(property, callableStub(name + "." + property));
      return children.get(property);
    },
  });
  return stub;
}

// A module whose every member read is logged; missing members become stubs.
export function loggedModule(module, logPrefix, stubPrefix) {
  return new Proxy(module, {
    get(target, property, receiver) {
      if (typeof property === "symbol") return Reflect.get(target, property, receiver);
      nativeLog(logPrefix + property);
      if (property === "then") return undefined;
      if (!(property in target)) target[property] = callableStub(stubPrefix + property);
      return Reflect.get(target, property, receiver);
    },
  });
}

export function urlFromRequestOptions(options) {
  if (typeof options === "string") return options;
  if (!options) return "";
  if (options.uri || options.url || options.href) return String(options.uri || options.url || options.href);
  let protocol = options.protocol || "http:";
  if (!protocol.endsWith(":")) protocol += ":";
  const host = options.hostname || options.host || "127.0.0.1";
  const port = options.port && !/:\d+$/.test(host) ? ":" + options.port : "";
  let path = options.path || options.pathname || "/";
  if (!path.startsWith("/")) path = "/" + path;
  return protocol + "//" + host + port + path;
}

// http.get / http.request: a Node-style request object sent natively once.
export function requestLike(options, callback) {
  const address = urlFromRequestOptions(options);
  const method = (options && options.method) || "GET";
  const headers = (options && options.headers) || {};
  let body = "";
  let sent = false;
  let errorListener = null;
  let timeoutListener = null;
  const request = {
    on(type, fn) {
      if (type === "error") errorListener = fn;
      return request;
    },
    setTimeout(_ms, fn) {
      timeoutListener = fn;
      return request;
    },
    write(chunk) {
      body += chunk == null ? "" : String(chunk);
      return true;
    },
    // Sends the request; a second end() (a GET ends itself) sends nothing.
    end(chunk) {
      if (chunk != null && typeof chunk !== "function") request.write(chunk);
      if (sent) return request;
      sent = true;
      const url = rewriteApiUrl(address);
      nativeLog("node-http.native: " + url);
      callNative("httpRequest", [{ method, url, headers, body: body || null }]).then(function (response) {
        const record = response || {};
        if (typeof callback === "function") callback(makeResponse(record.status, record.body, record.headers));
      }, function (error) {
        if (errorListener) errorListener(error);
      });
      return request;
    },
    destroy() {
      if (timeoutListener) timeoutListener();
    },
  };
  if (String(method).toUpperCase() === "GET") setTimeout(() => request.end(), 0);
  return request;
}

export function requestModule(options, callback) {
  const address = rewriteApiUrl(urlFromRequestOptions(options));
  const settings = options && typeof options === "object" ? options : {};
  nativeLog("request.native: " + address);
  const done = typeof callback === "function" ? callback : () => {};
  callNative("httpRequest", [{ method: settings.method || "GET", url: address, headers: settings.headers || {},
    body: settings.body || null }]).then(function (response) {
    const record = response || {};
    setTimeout(() => done(null, { statusCode: record.status || 200, headers: record.headers || {} }, record.body || ""), 0);
  }, function (error) {
    setTimeout(() => done(error), 0);
  });
}
requestModule.initParams = function (uri, options, callback) {
  void callback;
  const params = options && typeof options === "object" ? options : {};
  if (typeof uri === "string") params.uri = uri;
  return params;
};

export function requestPromise(options) {
  const settings = typeof options === "string" ? { url: options } : (options || {});
  let body = settings.body === undefined ? null : settings.body;
  const headers = Object.assign({}, settings.headers);
  if (settings.json && body != null && typeof body !== "string") {
    body = JSON.stringify(body);
    headers["Content-Type"] = headers["Content-Type"] || headers["content-type"] || "application/json";
  }
  const address = rewriteApiUrl(urlFromRequestOptions(settings));
  nativeLog("request-promise.native: " + address);
  return nativeHttpRequest(settings.method || "GET", address, headers, body).then(function (response) {
    const record = response || {};
    let result = record.body || "";
    if (settings.json) {
      if (result === "") {
        result = null;
      } else {
        try {
          result = JSON.parse(result);
        } catch {
          // Not JSON after all: the caller gets the text.
        }
      }
    }
    if (settings.resolveWithFullResponse || settings.simple === false) {
      return { statusCode: record.status || 200, statusMessage: record.statusText || "OK",
        headers: record.headers || {}, body: result };
    }
    return result;
  });
}
for (const verb of ["get", "post", "put", "patch", "delete"]) {
  requestPromise[verb] = function (options) {
    const settings = typeof options === "string" ? { url: options } : Object.assign({}, options);
    settings.method = verb.toUpperCase();
    return requestPromise(settings);
  };
}
requestPromise.defaults = function (defaults) {
  return function (options) {
    const settings = typeof options === "string" ? { url: options } : options;
    return requestPromise(Object.assign({}, defaults, settings));
  };
};
requestPromise.jar = () => ({});

export const nativeFsModule = {
  existsSync(path) {
    const key = virtualFileKey(path);
    return key !== "" && readVirtualAuthValue(key) !== "";
  },
  readFileSync(path) {
    const key = virtualFileKey(path);
    if (key === "") return "";
    const value = readVirtualAuthValue(key);
    if (value === "") throw new Error("ENOENT: no such file or directory, open " + path);
    return value;
  },
  writeFileSync(path, value) {
    const key = virtualFileKey(path);
    if (key !== "") writeVirtualAuthValue(key, value);
  },
  copyFileSync() {},
  mkdirSync() {},
  unlinkSync() {},
  watch: () => ({ close() {} }),
};

export const nativePathModule = {
  join: (...parts) => parts.map(String).join("/").replace(/\/+/g, "/"),
  resolve: (...parts) => parts.map(String).join("/").replace(/\/+/g, "/"),
  dirname(path) {
    const text = String(path);
    const slash = text.lastIndexOf("/");
    return slash > 0 ? text.slice(0, slash) : "/";
  },
  basename: (path) => String(path).slice(String(path).lastIndexOf("/") + 1),
};

export function cryptoJsSubstitute() {
  const wrap = (value) => ({ toString: () => String(value) });
  const encoding = { parse: wrap, stringify: (value) => String(value) };
  return {
    enc: { Utf8: encoding, Base64: encoding, Hex: encoding },
    AES: { encrypt: wrap, decrypt: wrap },
    MD5: wrap,
    SHA1: wrap,
    SHA256: wrap,
  };
}

export function expressModule() {
  const express = function () {
    const app = {
      use: () => app,
      get: () => app,
      post: () => app,
      put: () => app,
      listen(port, host, callback) {
        const done = typeof host === "function" ? host : callback;
        if (typeof done === "function") setTimeout(done, 0);
        return { close() {}, on() {} };
      },
    };
    return app;
  };
  express.static = () => (_request, _response, next) => {
    if (typeof next === "function") next();
  };
  express.Router = express;
  return express;
}

export function electronLoginItemSettings(settings) {
  const enabled = Boolean(settings && settings.openAtLogin);
  window.__nativeAutoLaunchElectronAt = Date.now();
  nativeSettingsCache().autoLaunch = enabled;
  callNative("setAutoLaunch", [{ openAtLogin: enabled }]).then(function (answer) {
    mergeNativeSettings(answer);
    markNativeStartup(nativeSettingsCache().autoLaunch === true);
  }, function (error) {
    nativeLog("native.autoLaunch.electron.error: " + (error && error.message));
  });
}

export function electronModule() {
  const nothing = () => {};
  const tray = () => ({ setContextMenu: nothing, setToolTip: nothing, setImage: nothing, on: nothing,
    destroy: nothing, popUpContextMenu: nothing });
  const menu = { buildFromTemplate: (template) => ({ template: template || [] }), setApplicationMenu: nothing };
  const nativeImage = { createFromPath: (value) => value || "" };
  const app = {
    getPath(name) {
      if (name === "home") return nativeHomeFolder();
      if (name === "userData") return nativeUserDataFolder();
      return "/";
    },
    getAppPath: () => "/",
    quit: nothing,
    setLoginItemSettings: electronLoginItemSettings,
    getLoginItemSettings: () => ({ openAtLogin: nativeSettingsCache().autoLaunch === true }),
  };
  const remote = loggedModule({
    app,
    dialog: {},
    shell: { openExternal: (url) => openExternal(url) },
    BrowserWindow: { getAllWindows: () => [] },
    Tray: tray,
    Menu: menu,
    nativeImage,
    getGlobal(name) {
      nativeLog("electron.remote.getGlobal: " + name);
      if (!name) return window.__electronGlobals;
      if (!window.__electronGlobals[name]) window.__electronGlobals[name] = {};
      return window.__electronGlobals[name];
    },
    __esModule: true,
  }, "electron.remote.get: ", "electron.remote.");
  remote.default = remote;
  return loggedModule({
    shell: { openExternal: (url) => openExternal(url) },
    ipcRenderer: { send: nothing, on: nothing, once: nothing, removeListener: nothing },
    Tray: tray,
    Menu: menu,
    nativeImage,
    remote,
  }, "electron.get: ", "electron.");
}

export const nativeModuleFactories = {
  electron: electronModule,
  path: () => nativePathModule,
  fs: () => nativeFsModule,
  http: () => ({ get: requestLike, request: requestLike }),
  https: () => ({ get: requestLike, request: requestLike }),
  request: () => requestModule,
  "request-promise": () => requestPromise,
  "request-promise-native": () => requestPromise,
  "js-yaml": () => ({ safeLoad: () => ({}), load: () => ({}), dump: (value) => String(value || "") }),
  "crypto-js": function () {
    if (window.CryptoJS) return window.CryptoJS;
    nativeLog("crypto-js missing");
    return cryptoJsSubstitute();
  },
  child_process: () => ({ spawn: () => ({ once() {}, on() {}, unref() {} }), execFileSync: () => "" }),
  express: expressModule,
  module: () => ({ prototype: { require: window.require } }),
};

export const nativeModuleCache = new Map();

export function nativeRequire(id) {
  nativeLog("require: " + id);
  const key = String(id);
  if (nativeModuleCache.has(key)) return nativeModuleCache.get(key);
  let module;
  if (Object.hasOwn(nativeModuleFactories, key)) {
    module = nativeModuleFactories[key]();
  } else {
    nativeLog("require.stub: " + key);
    module = callableStub(key);
  }
  if (module && (typeof module === "object" || typeof module === "function")) {
    if (!("default" in module)) module.default = module;
    if (!("__esModule" in module)) module.__esModule = true;
  }
  nativeModuleCache.set(key, module);
  return module;
}

// The process object, the shell's globals, and window.require unless the page has one.
export function installHostModules() {
  installNativeProcess();
  installElectronGlobals();
  if (typeof window.require !== "function") window.require = nativeRequire;
}

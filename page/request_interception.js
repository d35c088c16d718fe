// @ts-check
// fetch and XMLHttpRequest replacements of the top frame: requests to the
// service and the core's controller leave through the native relay; the
// front-end's own files stay with the web view.

import { nativeLog } from "./bridge_runtime.js";
import { normalizeLoginBodyForClient, persistLoginState, warmProxyRuntimeFromSubscribe } from "./login_state.js";
import { collectHeaders, rewriteApiUrl, shouldProxyNative } from "./api_base.js";
import { nativeHttpRequest } from "./native_http.js";
import { reportNativePlanFromAnswer } from "./shell_reports.js";

export function installNativeFetch() {
  if (typeof window.fetch !== "function" || typeof window.Response !== "function") return;
  const platformFetch = window.fetch;
  window.fetch = function (input, init) {
    // A URL object stands for its address, like a text; a request object
    // carries its own.
    const url = typeof input === "string" ? input
      : (typeof URL === "function" && input instanceof URL ? input.href : input && /** @type {Request} */ (input).url);
    if (!shouldProxyNative(url)) {
      const target = typeof input === "string" ? rewriteApiUrl(input) : input;
      return platformFetch.call(window, target, init);
    }
    const options = init || {};
    const request = input && typeof input === "object" && typeof /** @type {Request} */ (input).url === "string"
      ? /** @type {Request} */ (input) : null;
    const address = rewriteApiUrl(url);
    nativeLog("fetch.native: " + address);
    const method = options.method || (request && request.method) || "GET";
    const headers = collectHeaders(options.headers || (request && request.headers));
    return nativeHttpRequest(method, address, headers, options.body || null).then(function (response) {
      const record = response || {};
      let body = normalizeLoginBodyForClient(address, record.body || "");
      persistLoginState(address, body);
      warmProxyRuntimeFromSubscribe(address, body);
      reportNativePlanFromAnswer(address, body);
      return new window.Response(nullBodyStatus(record.status) ? null : body || "", {
        status: record.status || 200,
        statusText: record.statusText || "OK",
        headers: responseHeaderPairs(record.headers),
      });
    });
  };
}

// Statuses whose responses must not carry a body (the Response constructor
// throws for them otherwise).
export function nullBodyStatus(status) {
  return status === 101 || status === 204 || status === 205 || status === 304;
}

// Header pairs a Response accepts: names and values made text, pairs the
// platform refuses (forbidden names, bad characters) left out.
export function responseHeaderPairs(headers) {
  const pairs = [];
  if (!headers || typeof headers !== "object") return pairs;
  for (const name of Object.keys(headers)) {
    try {
      new window.Headers([[name, String(headers[name])]]);
      pairs.push([name, String(headers[name])]);
    } catch {
      nativeLog("fetch.native.header.skipped: " + name);
    }
  }
  return pairs;
}

export const nativeXhrEvents = ["readystatechange", "load", "error", "loadend", "abort", "timeout"];
export const nativeXhrConstants = { UNSENT: 0, OPENED: 1, HEADERS_RECEIVED: 2, LOADING: 3, DONE: 4 };

export function installNativeXhr() {
  const PlatformXhr = window.XMLHttpRequest;
  if (typeof PlatformXhr !== "function") return;

  function NativeXhr() {
    const real = new PlatformXhr();
    const wrapper = this instanceof NativeXhr ? this : Object.create(NativeXhr.prototype);
    let method = "GET";
    let url = "";
    let proxied = false;
    let opened = false;
    const headerMap = {};
    const listeners = {};
    const handlers = {};
    const state = { readyState: 0, status: 0, statusText: "", responseText: "", response: "", responseURL: "", headers: {} };

    const emit = function (type) {
      const calls = [];
      if (typeof handlers["on" + type] === "function") calls.push(handlers["on" + type]);
      for (const listener of listeners[type] || []) calls.push(listener);
      for (const fn of calls) {
        try {
          fn.call(wrapper, { type, target: wrapper, currentTarget: wrapper });
        } catch {
          // A failing handler must not stop the others.
        }
      }
    };

    const members = {
      open(m, u) {
        method = m ? String(m) : "GET";
        url = String(u);
        proxied = shouldProxyNative(url);
        opened = true;
        if (proxied) {
          state.readyState = 1;
          emit("readystatechange");
          return undefined;
        }
        return real.open.apply(real, arguments);
      },
      setRequestHeader(name, value) {
        if (!proxied) return real.setRequestHeader(name, value);
        headerMap[name] = String(value);
        return undefined;
      },
      send(body) {
        if (!proxied) return real.send(body);
        const address = rewriteApiUrl(url);
        nativeLog("xhr.native: " + address);
        nativeHttpRequest(method, address, headerMap, body || null).then(function (response) {
          const record = response || {};
          state.status = record.status || 200;
          state.statusText = record.statusText || "OK";
          state.responseText = record.body || "";
          state.response = state.responseText;
          reportNativePlanFromAnswer(address, state.responseText);
          state.readyState = 4;
          state.responseURL = address;
          state.headers = record.headers || {};
          emit("readystatechange");
          emit("load");
          emit("loadend");
        }, function () {
          state.readyState = 4;
          emit("readystatechange");
          emit("error");
          emit("loadend");
        });
        return undefined;
      },
      abort() {
        if (!proxied) return real.abort();
        return undefined;
      },
      getResponseHeader(name) {
        if (!proxied) return real.getResponseHeader(name);
        const wanted = String(name).toLowerCase();
        const key = Object.keys(state.headers).find((header) => header.toLowerCase() === wanted);
        return key === undefined ? null : String(state.headers[key]);
      },
      getAllResponseHeaders() {
        if (!proxied) return real.getAllResponseHeaders();
        return Object.keys(state.headers).map((name) => name + ": " + state.headers[name]).join("\r\n");
      },
      addEventListener(type, fn) {
        (listeners[type] = listeners[type] || []).push(fn);
        // Before open the route is not decided yet: the real object gets it too.
        if (!proxied || !opened) real.addEventListener(type, fn);
      },
      removeEventListener(type, fn) {
        listeners[type] = (listeners[type] || []).filter((listener) => listener !== fn);
        real.removeEventListener(type, fn);
      },
    };
    for (const name of Object.keys(members)) {
      Object.defineProperty(wrapper, name, { value: members[name], writable: true, configurable: true });
    }
    for (const type of nativeXhrEvents) {
      const property = "on" + type;
      Object.defineProperty(wrapper, property, {
        configurable: true,
        get: () => (proxied ? (handlers[property] || null) : real[property]),
        set: (fn) => {
          handlers[property] = fn;
          real[property] = fn;
        },
      });
    }
    for (const field of ["readyState", "status", "statusText", "responseText", "response", "responseURL"]) {
      Object.defineProperty(wrapper, field, { configurable: true, get: () => (proxied ? state[field] : real[field]) });
    }
    for (const field of ["timeout", "withCredentials", "responseType"]) {
      Object.defineProperty(wrapper, field, {
        configurable: true,
        get: () => real[field],
        set: (value) => {
          real[field] = value;
        },
      });
    }
    Object.defineProperty(wrapper, "upload", { configurable: true, get: () => real.upload });
    // The prototype's constants are read-only: shadow them, do not assign.
    for (const name of Object.keys(nativeXhrConstants)) {
      Object.defineProperty(wrapper, name, { value: nativeXhrConstants[name], enumerable: true });
    }
    return wrapper;
  }
  NativeXhr.prototype = PlatformXhr.prototype;
  Object.assign(NativeXhr, nativeXhrConstants);
  // The constants are the ones just assigned; a call without new makes the same object.
  window.XMLHttpRequest = /** @type {typeof XMLHttpRequest} */ (/** @type {unknown} */ (NativeXhr));
}

// Whether this document is the window's top frame. Only there does the
// desktop app's relay carry calls and answers; a sub-frame's relayed request
// would never be answered, so a sub-frame keeps the browser's own fetch and
// XMLHttpRequest. Comparing window proxies is allowed across origins; the
// guard is for hosts that throw all the same.
export function isTopFrame() {
  try {
    return window.top === window.self;
  } catch {
    return false;
  }
}

export function installRequestInterception() {
  if (isTopFrame()) {
    installNativeFetch();
    installNativeXhr();
  }
}

// @ts-check
// Where the page's requests go: the service's API base in front of API
// paths, the core's controller addresses, and which requests leave through
// the native relay.

import { nativeFallbackApiKey, nativeFallbackApiTable, nativeServiceGroupName } from "./build_settings.js";
import {
  applyRememberedSelectedProxy, nativeMainProxyGroup, normalizeMihomoProxiesForClient,
} from "./proxy_display.js";

export const nativeControllerHosts = ["127.0.0.1", "localhost"];
export const nativeControllerPort = "33212";
export const nativeApiPathPattern = /^\/api(\/|$)/i;

export function nativeFallbackApiBase() {
  let text = "";
  for (let i = 0; i < nativeFallbackApiTable.length; i += 1) {
    text += String.fromCharCode(nativeFallbackApiTable[i] ^ nativeFallbackApiKey.charCodeAt(i % nativeFallbackApiKey.length));
  }
  return text;
}

export function apiBase() {
  const config = window.__LUMOX_OSS_CONFIG__;
  const candidates = [window.__LUMOX_API_BASE__, config && typeof config === "object" ? config.api : "", nativeFallbackApiBase()];
  const base = /** @type {string} */ (candidates.find((candidate) => typeof candidate === "string" && candidate !== "") || "");
  return base.replace(/\/+$/, "");
}

export function headerValue(headers, name) {
  if (!headers || typeof headers !== "object") return "";
  const wanted = String(name).toLowerCase();
  for (const key of Object.keys(headers)) {
    if (key.toLowerCase() === wanted) return headers[key];
  }
  return "";
}

export function resolvedPageUrl(input) {
  try {
    return new URL(input, window.location.href);
  } catch {
    return null;
  }
}

export function isNativeControllerUrl(url) {
  return (url.protocol === "http:" || url.protocol === "https:") &&
    nativeControllerHosts.includes(url.hostname.toLowerCase()) && url.port === nativeControllerPort;
}

export function rewriteApiUrl(input) {
  if (typeof input !== "string" || input === "") return input;
  if (/^(data|blob|file|javascript|mailto):/i.test(input)) return input;
  if (nativeApiPathPattern.test(input)) return apiBase() + input;
  if (/^api(\/|$)/i.test(input)) return apiBase() + "/" + input;
  const url = resolvedPageUrl(input);
  if (!url) return input;
  if ((url.protocol === "http:" || url.protocol === "https:") && nativeApiPathPattern.test(url.pathname)) {
    return apiBase() + url.pathname + url.search + url.hash;
  }
  if (isNativeControllerUrl(url) && url.pathname === "/proxies/SELECT") {
    // The core has no "SELECT" of its own: the page's main group stands for it.
    const group = nativeMainProxyGroup();
    url.pathname = "/proxies/" + encodeURIComponent(group === "SELECT" ? nativeServiceGroupName : group);
    return url.href;
  }
  return input;
}

export function shouldProxyNative(input) {
  if (typeof input !== "string" || input === "") return false;
  const target = rewriteApiUrl(input);
  return typeof target === "string" && /^https?:\/\//i.test(target);
}

export function collectHeaders(headers) {
  const collected = {};
  if (!headers || typeof headers !== "object") return collected;
  if (Array.isArray(headers)) {
    // The [name, value] pairs form that fetch also takes.
    for (const pair of headers) if (Array.isArray(pair) && pair.length >= 2) collected[pair[0]] = pair[1];
    return collected;
  }
  if (typeof headers.forEach === "function") {
    headers.forEach(function (value, name) {
      collected[name] = value;
    });
    return collected;
  }
  for (const key of Object.keys(headers)) collected[key] = headers[key];
  return collected;
}

// The controller's proxy map, shaped for the front-end like getServers' answer.
export function normalizeMihomoResponseBody(url, body) {
  try {
    const resolved = resolvedPageUrl(url);
    if (!resolved || !isNativeControllerUrl(resolved) || resolved.pathname !== "/proxies") return body;
    const parsed = JSON.parse(body);
    if (!parsed || !parsed.proxies) return body;
    parsed.proxies = applyRememberedSelectedProxy(normalizeMihomoProxiesForClient(parsed.proxies));
    return JSON.stringify(parsed);
  } catch {
    return body;
  }
}

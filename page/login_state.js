// @ts-check
// The login as the front-end keeps it: "token", "auth_data" (a credential
// blob), "authorization" and "is_admin" in local storage, pinned to the last
// login's values, also offered as two virtual files; one reload after the
// first login of a session; the subscription handed to the native side when
// the front-end reads it; and logout clearing all of it.

import { callNative, nativeLog } from "./bridge_runtime.js";
import { nativeCredentialKeySuffix } from "./build_settings.js";
import { resetNativeLocaleCache } from "./localisation.js";
import { apiBase } from "./api_base.js";
import { nativeHttpRequest } from "./native_http.js";
import { scheduleNativeSettingsGridInstall } from "./settings_grid.js";
import { reportNativeLanguage } from "./shell_reports.js";

export const nativeLoginPathPattern = /\/api\/v1\/passport\/auth\/login(\?|$)/;
export const nativeSubscribePathPattern = /\/api\/v1\/user\/getSubscribe(\?|$)/;
export const nativeLanguageKeys = ["umi_locale", "locale", "lang", "language"];
export const nativeLogoutLocalKeys = ["token", "auth_data", "authorization", "is_admin", "user", "userInfo", "user_info",
  "userData", "auth", "__nativeLastSubscribeUrl"];
export const nativeLogoutSessionKeys = ["__nativeLoginReloaded", "__nativeLastLoginToken", "__nativeLastLoginAuthData",
  "__nativeLastLoginLegacyAuthData", "__nativeLastLoginServerAuthData"];

export function readLocalItem(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

// Writes go through the storage hooks below, like the front-end's own.
export function writeLocalItem(key, value) {
  try {
    window.localStorage.setItem(key, value);
  } catch (error) {
    nativeLog("native.storage.error: " + key + " " + (error && error.message));
  }
}

// The value a write of key is replaced by while a login is pinned, or the
// value itself.
export function pinnedLoginValue(key, value) {
  if (key === "auth_data" && window.__nativeLastLoginLegacyAuthData) return window.__nativeLastLoginLegacyAuthData;
  if (key === "authorization" && (window.__nativeLastLoginServerAuthData || window.__nativeLastLoginToken)) {
    return window.__nativeLastLoginServerAuthData || window.__nativeLastLoginToken;
  }
  if (key === "token" && window.__nativeLastLoginToken) return window.__nativeLastLoginToken;
  return value;
}

export function installStorageHooks() {
  if (window.__nativeStorageLogged || typeof Storage === "undefined") return;
  const proto = Storage.prototype;
  const platformSetItem = proto.setItem;
  const platformGetItem = proto.getItem;
  const platformRemoveItem = proto.removeItem;
  proto.setItem = function (key, value) {
    let stored = value;
    try {
      stored = pinnedLoginValue(key, value);
      if (nativeLanguageKeys.includes(key)) {
        resetNativeLocaleCache();
        setTimeout(function () {
          scheduleNativeSettingsGridInstall();
          reportNativeLanguage();
        }, 0);
      }
    } catch {
      // The hook never stands in the way of the write itself.
    }
    return platformSetItem.call(this, key, stored);
  };
  proto.getItem = function (key) {
    return platformGetItem.call(this, key);
  };
  proto.removeItem = function (key) {
    return platformRemoveItem.call(this, key);
  };
  window.__nativeStorageLogged = true;
}

// The virtual files, kept when the window has them already, and the storage hooks.
export function installLoginState() {
  if (!window.__nativeVirtualFiles || typeof window.__nativeVirtualFiles !== "object") {
    window.__nativeVirtualFiles = { auth_data: "", token: "" };
  }
  installStorageHooks();
}

export function virtualFileKey(path) {
  const text = String(path == null ? "" : path).replace(/\\/g, "/").toLowerCase();
  if (text === "auth_data" || text.endsWith("/auth_data")) return "auth_data";
  if (text === "token" || text.endsWith("/token")) return "token";
  return "";
}

export function readVirtualAuthValue(key) {
  const files = window.__nativeVirtualFiles;
  try {
    if (key === "auth_data") return files.auth_data || readLocalItem("auth_data") || readLocalItem("authorization") || "";
    if (key === "token") return files.token || readLocalItem("token") || "";
  } catch {
    // Fall through to the virtual value.
  }
  return (files && files[key]) || "";
}

export function writeVirtualAuthValue(key, value) {
  const text = value == null ? "" : String(value);
  window.__nativeVirtualFiles[key] = text;
  if (key === "auth_data") {
    writeLocalItem("auth_data", text);
    writeLocalItem("authorization", text);
  } else if (key === "token") {
    writeLocalItem("token", text);
  }
}

// The key of the credential blob: the token's letters and digits, then the
// build's fixed suffix, cut to 16 characters (padded with "0" when shorter).
export function nativeCredentialKey(token) {
  return (String(token).replace(/[^A-Za-z0-9]/g, "") + nativeCredentialKeySuffix).slice(0, 16).padEnd(16, "0");
}

// Base64 of the AES-128-ECB (PKCS#7) ciphertext of the credential record,
// followed by the key in clear: the format the front-end's login code reads.
export function nativeCredentialBlob(CryptoJS, token, serverAuthData, isAdmin) {
  const key = nativeCredentialKey(token);
  const record = JSON.stringify({ token, authorization: token, auth_data: serverAuthData, is_admin: isAdmin });
  const encrypted = CryptoJS.AES.encrypt(CryptoJS.enc.Utf8.parse(record), CryptoJS.enc.Utf8.parse(key),
    { mode: CryptoJS.mode.ECB, padding: CryptoJS.pad.Pkcs7 });
  return CryptoJS.enc.Base64.stringify(encrypted.ciphertext) + key;
}

export function parsedAnswer(body) {
  const parsed = JSON.parse(body);
  const answer = parsed && typeof parsed === "object" ? parsed : {};
  const data = answer.data && typeof answer.data === "object" ? answer.data : {};
  return { answer, data };
}

export function normalizeLoginBodyForClient(url, body) {
  if (!nativeLoginPathPattern.test(String(url))) return body;
  try {
    const { answer, data } = parsedAnswer(body);
    const token = data.token || answer.token || "";
    const CryptoJS = window.CryptoJS;
    if (!token || !CryptoJS) return body;
    const server = data.auth_data || answer.auth_data || token;
    window.__nativeLastLoginToken = token;
    window.__nativeLastLoginServerAuthData = server;
    const flag = data.is_admin !== undefined ? data.is_admin : (answer.is_admin ? answer.is_admin : 0);
    const blob = nativeCredentialBlob(CryptoJS, token, server, flag);
    window.__nativeLastLoginLegacyAuthData = blob;
    window.__nativeLastLoginAuthData = blob;
    data.auth_data = blob;
    answer.data = data;
    answer.auth_data = blob;
    nativeLog("login.auth_data.generated: yes");
    return JSON.stringify(answer);
  } catch (error) {
    nativeLog("login.auth_data.error: " + (error && error.message));
    return body;
  }
}

export function persistLoginState(url, body) {
  if (!nativeLoginPathPattern.test(String(url))) return;
  try {
    const { answer, data } = parsedAnswer(body);
    let token = data.token || answer.token || "";
    let legacy = data.auth_data || answer.auth_data || "";
    let server = window.__nativeLastLoginServerAuthData || token;
    if (window.__nativeLastLoginToken) token = window.__nativeLastLoginToken;
    if (window.__nativeLastLoginLegacyAuthData) legacy = window.__nativeLastLoginLegacyAuthData;
    if (window.__nativeLastLoginServerAuthData) server = window.__nativeLastLoginServerAuthData;
    if (!legacy) legacy = token || server;
    if (!server) server = token;
    if (!token && !legacy && !server) return;
    if (token) writeLocalItem("token", token);
    if (legacy) writeLocalItem("auth_data", legacy);
    if (server) writeLocalItem("authorization", server);
    if (token) writeVirtualAuthValue("token", token);
    if (legacy) writeVirtualAuthValue("auth_data", legacy);
    const isAdmin = data.is_admin !== undefined ? data.is_admin : answer.is_admin;
    if (isAdmin !== undefined) writeLocalItem("is_admin", String(isAdmin));
    nativeLog("login.persist: token=" + (token ? "yes" : "no") + " auth_data=" + (legacy ? "legacy" : "no") +
      " authorization=" + (server ? "yes" : "no"));
    // A new login downloads the subscription again, even from an unchanged address.
    window.__nativeSubscribeSyncedAddress = "";
    window.localStorage.removeItem("__nativeLastSubscribeUrl");
    if (!window.sessionStorage.getItem("__nativeLoginReloaded")) {
      window.sessionStorage.setItem("__nativeLoginReloaded", "1");
      setTimeout(function () {
        window.history.replaceState(window.history.state, document.title, "/");
        window.location.reload();
      }, 150);
    }
  } catch (error) {
    nativeLog("login.persist.error: " + (error && error.message));
  }
}

export function nativeSubscribeUrlForToken(token) {
  return apiBase() + "/api/v1/client/subscribe?token=" + encodeURIComponent(token) + "&flag=clash.meta";
}

// Installs the address natively and remembers it as the last one handed over.
export function installNativeSubscription(address, okLine, errorLine) {
  return callNative("updateConfig", [address]).then(function () {
    writeLocalItem("__nativeLastSubscribeUrl", address);
    nativeLog(okLine);
  }, function (error) {
    nativeLog(errorLine + (error && error.message));
  });
}

// The subscription address a getSubscribe answer names: its token on this
// service's API, else its link. A reset changes both, so the answer wins over
// the token saved at login, which serves only when the answer names neither.
export function subscribeAddressFromAnswer(body) {
  let data = {};
  try {
    data = parsedAnswer(body).data;
  } catch {
    // An answer that is not JSON names no address; a stored token still does.
  }
  if (data.token) return nativeSubscribeUrlForToken(data.token);
  const link = data.subscribe_url || data.subscribeUrl || data.subscribe || "";
  if (link) return link;
  const token = readLocalItem("token");
  return token ? nativeSubscribeUrlForToken(token) : "";
}

// A refused download (HTTP 403, as after a reset elsewhere): the panel's
// latest answer names the new address. Asked once; its answer is synced.
export function refetchNativeSubscription() {
  nativeLog("native.subscribe.refetch");
  const headers = {};
  const authorization = readLocalItem("authorization");
  if (authorization) headers.Authorization = authorization;
  return nativeHttpRequest("GET", apiBase() + "/api/v1/user/getSubscribe", headers, null)
    .then((response) => syncNativeSubscription(response && response.body, true), (error) => {
      nativeLog("native.subscribe.refetch.error: " + (error && error.message));
    });
}

export function syncNativeSubscription(body, refetched) {
  const address = subscribeAddressFromAnswer(body);
  if (!address) {
    nativeLog("native.subscribe.sync.skip: no-url");
    return Promise.resolve();
  }
  // Every getSubscribe answer comes here; each address is synced once per document.
  if (address === window.__nativeSubscribeSyncedAddress) return Promise.resolve();
  window.__nativeSubscribeSyncedAddress = address;
  if (address === readLocalItem("__nativeLastSubscribeUrl")) {
    nativeLog("native.subscribe.sync.skip: unchanged");
    return callNative("getServers", []).then(function (servers) {
      if (servers) {
        nativeLog("native.subscribe.ensure.ok");
        return undefined;
      }
      nativeLog("native.subscribe.ensure.empty");
      return installNativeSubscription(address, "native.subscribe.sync.ok", "native.subscribe.ensure.error: ");
    }, function (error) {
      nativeLog("native.subscribe.ensure.error: " + (error && error.message));
    });
  }
  nativeLog("native.subscribe.sync.start");
  return callNative("updateConfig", [address]).then(function () {
    writeLocalItem("__nativeLastSubscribeUrl", address);
    nativeLog("native.subscribe.sync.ok");
  }, function (error) {
    const message = String(error && error.message);
    nativeLog("native.subscribe.sync.error: " + message);
    if (refetched || !/\b403\b/.test(message)) return undefined;
    return refetchNativeSubscription();
  });
}

export function warmProxyRuntimeFromSubscribe(url, body) {
  if (!nativeSubscribePathPattern.test(String(url))) return;
  window.__nativeSubscribeSyncStarted = true;
  setTimeout(function () {
    // One sync after the other, so that the latest answer's address is installed last.
    window.__nativeSubscribeSyncQueue = (window.__nativeSubscribeSyncQueue || Promise.resolve())
      .then(function () {
        return syncNativeSubscription(body, false);
      });
  }, 200);
}

// The address last synced from the panel's answer (it follows a reset), else
// the one the login's token gives, else the last one handed over.
export function currentNativeSubscribeUrl() {
  if (window.__nativeSubscribeSyncedAddress) return window.__nativeSubscribeSyncedAddress;
  const token = readLocalItem("token");
  if (token) return nativeSubscribeUrlForToken(token);
  return readLocalItem("__nativeLastSubscribeUrl") || "";
}

export function nativeLogout() {
  try {
    nativeLog("native.settingsGrid.logout");
    window.__nativeVirtualFiles.auth_data = "";
    window.__nativeVirtualFiles.token = "";
    for (const key of nativeLogoutLocalKeys) window.localStorage.removeItem(key);
    for (const key of nativeLogoutSessionKeys) window.sessionStorage.removeItem(key);
    window.__nativeLastLoginToken = "";
    window.__nativeSubscribeSyncedAddress = "";
    window.__nativeLastLoginServerAuthData = "";
    window.__nativeLastLoginLegacyAuthData = "";
    window.__nativeLastLoginAuthData = "";
  } catch (error) {
    nativeLog("native.settingsGrid.logout.error: " + (error && error.message));
    return false;
  }
  callNative("closeProxy", []).catch(function () {
    // Logging out never waits for, or fails on, the disconnect.
  });
  window.history.replaceState(window.history.state, document.title, "/");
  setTimeout(function () {
    try {
      window.location.reload();
    } catch {
      window.location.href = "/";
    }
  }, 80);
  return true;
}

// @ts-check
// Web and mail links the front-end opens by script go to the default browser
// or mail program through the native side, never into the app's own window.

import { callNative, nativeLog } from "./bridge_runtime.js";

export function openExternal(url) {
  const address = url == null ? "" : String(url);
  nativeLog("openExternal: " + address);
  if (address === "") return Promise.resolve(false);
  return callNative("openExternal", [address]).catch(function (error) {
    nativeLog("openExternal.error: " + (error && error.message));
    return false;
  });
}

// Only addresses that leave the app: web pages (also protocol-relative ones)
// and mail. Everything else stays with the web view's own window.open.
export const nativeExternalLinkPattern = /^(https?:|mailto:|\/\/)/i;

// Replaces window.open, keeping the web view's own for the other addresses.
export function installExternalLinks() {
  const platformWindowOpen = typeof window.open === "function" ? window.open : null;
  window.open = function (url, target, features) {
    if (url && nativeExternalLinkPattern.test(String(url))) {
      openExternal(url);
      return null;
    }
    return platformWindowOpen ? platformWindowOpen.apply(window, arguments) : null;
  };
}

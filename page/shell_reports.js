// @ts-check
// What the page tells the native side about itself for the tray and the
// desktop notifications, and how it takes in what the tray changed: the
// interface language the front-end chose, the plan's end from the panel's
// user answers, and the tray's mode and node choices.

import { callNative, nativeLog } from "./bridge_runtime.js";
import { nativeLocaleFromCandidate } from "./localisation.js";
import { nativeLanguageKeys, readLocalItem } from "./login_state.js";
import { refreshCurrentProxySoon } from "./page_api.js";
import { patchDisplayedProxyName, rememberNativeProxyName } from "./proxy_display.js";
import { markNativeMode } from "./switch_sync.js";

const nativePlanAnswerPattern = /\/api\/v1\/user\/(getSubscribe|info)(\?|$)/;
let nativeReportedLanguage = "";
let nativeReportedPlan = "";

// The language the front-end chose: a stored language key or the document's
// lang, never the browser's own (a page that names none leaves the tray as it is).
function nativeChosenLocaleCode() {
  const candidates = [window.__nativeLanguage, window.__LUMOX_LANG__];
  for (const key of nativeLanguageKeys) candidates.push(readLocalItem(key));
  const root = document.documentElement;
  candidates.push(root ? root.getAttribute("lang") : "");
  for (const candidate of candidates) {
    if (!candidate) continue;
    const code = nativeLocaleFromCandidate(candidate);
    if (code) return code;
  }
  return "";
}

export function reportNativeLanguage() {
  if (window.top !== window) return;
  const code = nativeChosenLocaleCode();
  if (!code || code === nativeReportedLanguage) return;
  nativeReportedLanguage = code;
  callNative("setLanguage", [code]).catch(function () {
    nativeReportedLanguage = "";
  });
}

export function watchNativeLanguage() {
  reportNativeLanguage();
  const root = document.documentElement;
  if (root && typeof MutationObserver === "function") {
    new MutationObserver(reportNativeLanguage).observe(root, { attributes: true, attributeFilter: ["lang"] });
  }
  document.addEventListener("DOMContentLoaded", reportNativeLanguage);
}

// Xboard's getSubscribe and info answers carry `plan_id` and `expired_at`.
export function reportNativePlanFromAnswer(url, body) {
  if (!nativePlanAnswerPattern.test(String(url))) return;
  let data = null;
  try {
    data = JSON.parse(body).data;
  } catch {
    return;
  }
  if (!data || typeof data !== "object" || !Object.hasOwn(data, "expired_at")) return;
  const plan = { planId: data.plan_id ?? null, expiredAt: data.expired_at ?? null };
  const key = JSON.stringify(plan);
  if (key === nativeReportedPlan) return;
  nativeReportedPlan = key;
  callNative("reportPlan", [plan]).catch(function () {
    nativeReportedPlan = "";
  });
}

// The tray changed the mode or the node through the native commands; the
// page script's own screens follow as after a click of theirs.
export function installNativeTrayChoiceSync() {
  if (window.__nativeTrayChoiceSyncInstalled) return;
  window.__nativeTrayChoiceSyncInstalled = true;
  window.addEventListener("lumox-mode", function (/** @type {CustomEvent} */ event) {
    const mode = event.detail && event.detail.mode;
    if (mode !== "rule" && mode !== "global" && mode !== "direct") return;
    nativeLog("native.tray.mode.page: " + mode);
    markNativeMode(mode);
  });
  window.addEventListener("lumox-node", function (/** @type {CustomEvent} */ event) {
    const name = event.detail && event.detail.name;
    if (typeof name !== "string" || name === "") return;
    nativeLog("native.tray.node.page: " + name);
    rememberNativeProxyName(name);
    patchDisplayedProxyName(name);
    refreshCurrentProxySoon();
  });
}

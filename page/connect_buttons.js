// @ts-check
// The front-end's connect and disconnect buttons, driven natively, and the
// native side's reports that the proxy went away or came back.

import { callNative, nativeLog } from "./bridge_runtime.js";
import { nativeCompactText, nativeI18n, nativeLocaleCode } from "./localisation.js";
import { nativeSettingsCache } from "./page_api.js";
import {
  nativeCollapsedText, nativeElementBox, nativeElementFromTarget, nativeErrorMessage, nativeInsideElementId,
  nativeStopEvent,
} from "./screen_dom.js";
import { nativeFrontEndShowsStateNotes, showNativeToast } from "./status_toast.js";

export const nativeStopButtonTexts = ["断开", "斷開", "断开连接", "斷開連接", "disconnect", "stop", "切断", "切断する", "연결끊기"];
export const nativeStartButtonTexts = ["connect", "连接", "連接", "接続", "연결"];

// Toast texts for the native side's own reports, in the five languages.
export const nativeProxyStateTexts = {
  "core-stopped": { zh: "连接已断开", zhHant: "連接已斷開", en: "Connection lost", ja: "接続が切断されました", ko: "연결이 끊어졌습니다" },
  "core-restarted": { zh: "已重新连接", zhHant: "已重新連接", en: "Reconnected", ja: "再接続しました", ko: "다시 연결됨" },
};

export function nativeConnectClickAction(target) {
  const start = nativeElementFromTarget(target);
  if (!start || nativeInsideElementId(start, "__nativeProxyPicker") || nativeInsideElementId(start, "__nativeSettingsGrid")) return "";
  const button = start.closest('button,a,[role="button"],[data-native-connect-action]');
  if (!button) return "";
  const text = nativeCollapsedText(button);
  if (!text || text.length > 40) return "";
  const compact = nativeCompactText(text).toLowerCase();
  const action = nativeStopButtonTexts.includes(compact) ? "stop" : nativeStartButtonTexts.includes(compact) ? "start" : "";
  if (!action) return "";
  const box = nativeElementBox(button);
  if (box.width < 70 || box.height < 34 || box.height > 120) return "";
  return action;
}

// Tells the front-end (and anything listening) what the proxy now is.
export function announceNativeProxyState(proxyEnabled, reason) {
  document.documentElement.setAttribute("data-native-proxy-enabled", proxyEnabled ? "1" : "0");
  window.dispatchEvent(new CustomEvent("lumox-proxy-state", { detail: { proxyEnabled, reason } }));
}

export function runNativeConnectAction(action) {
  window.__nativeConnectBusy = true;
  nativeLog("native.connect.click: " + action);
  callNative(action === "stop" ? "closeProxy" : "startProxy", []).then(() => {
    nativeSettingsCache().proxyEnabled = action === "start";
    showNativeToast(nativeI18n(action === "start" ? "connected" : "disconnected"));
    announceNativeProxyState(action === "start", action === "start" ? "connected" : "disconnected");
  }, (error) => {
    let message = nativeErrorMessage(error);
    nativeLog("native.connect.click.error: " + message);
    if (message.includes("NODE_UNAVAILABLE")) {
      message = nativeI18n("nodeUnavailable");
      // The front-end may offer another node; the proxy stays off.
      announceNativeProxyState(false, "node-unavailable");
    }
    showNativeToast(message || nativeI18n("operationFailed"));
  }).finally(() => {
    window.__nativeConnectBusy = false;
  });
}

// The native side's report that the core died (the proxy was cleared) or
// was restarted by itself, or that the tray connected or disconnected.
export function onNativeProxyState(event) {
  const detail = event.detail && typeof event.detail === "object" ? event.detail : {};
  const fromTray = detail.reason === "tray";
  const texts = nativeProxyStateTexts[detail.reason];
  if (typeof detail.proxyEnabled !== "boolean" || (!texts && !fromTray)) return;
  nativeSettingsCache().proxyEnabled = detail.proxyEnabled;
  document.documentElement.setAttribute("data-native-proxy-enabled", detail.proxyEnabled ? "1" : "0");
  nativeLog("native.proxyState: " + detail.reason + (fromTray ? (detail.proxyEnabled ? " connected" : " disconnected") : ""));
  if (detail.reason === "core-stopped" && nativeFrontEndShowsStateNotes()) return;
  showNativeToast(fromTray ? nativeI18n(detail.proxyEnabled ? "connected" : "disconnected") : texts[nativeLocaleCode()] || texts.en);
}

export function installNativeConnectClickSync() {
  if (window.__nativeConnectClickSyncInstalled) return;
  window.__nativeConnectClickSyncInstalled = true;
  document.addEventListener("click", (event) => {
    const action = nativeConnectClickAction(event.target);
    if (!action) return;
    nativeStopEvent(event);
    if (window.__nativeConnectBusy) return;
    if ((action === "start") === (nativeSettingsCache().proxyEnabled === true)) return;
    runNativeConnectAction(action);
  }, true);
  window.addEventListener("lumox-proxy-state", onNativeProxyState);
}

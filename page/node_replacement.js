// @ts-check
// The native side's report that the remembered node left the subscription
// and another node took its place: the page remembers and shows that node,
// and the user is told in a toast (unless the front-end tells them itself).


import { nativeLog } from "./bridge_runtime.js";
import { nativeI18n } from "./localisation.js";
import { patchDisplayedProxyName, refreshDisplayedCurrentProxy, rememberNativeProxyName } from "./proxy_display.js";
import { nativeFrontEndShowsStateNotes, showNativeToast } from "./status_toast.js";
export function nativeNodeReplacedText(previous, name) {
  return nativeI18n("nodeReplaced").split("{previous}").join(previous).split("{name}").join(name);
}

export function onNativeNodeReplaced(event) {
  const detail = event.detail && typeof event.detail === "object" ? event.detail : {};
  const name = String(detail.name || "").trim();
  if (!name) return;
  nativeLog("native.node.replaced: " + name);
  rememberNativeProxyName(name);
  patchDisplayedProxyName(name);
  window.__nativeLastProxyRefreshAt = 0;
  refreshDisplayedCurrentProxy();
  if (!nativeFrontEndShowsStateNotes()) showNativeToast(nativeNodeReplacedText(String(detail.previous || ""), name));
}

export function installNodeReplacementSync() {
  if (window.__nativeNodeReplacementSyncInstalled) return;
  window.__nativeNodeReplacementSyncInstalled = true;
  window.addEventListener("lumox-node-replaced", onNativeNodeReplaced);
}

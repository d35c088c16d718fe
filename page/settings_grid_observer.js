// @ts-check
// Re-installs the settings grid after the front-end changes its screen:
// after every click, and after every batch of DOM changes that is not only
// the page script's own drawing.

import { resetNativeLocaleCache } from "./localisation.js";
import { nativeInsideSystemElement, nativeSystemElementIds } from "./screen_dom.js";
import { scheduleNativeSettingsGridInstall } from "./settings_grid.js";

export function nativeIsSystemElement(node) {
  return Boolean(node) && node.nodeType === 1 && nativeSystemElementIds.includes(node.id);
}

// Whether a change comes from the page script's own screens: made inside
// them, or adding and removing nothing but them.
export function nativeMutationIsOwn(record) {
  if (nativeInsideSystemElement(record.target)) return true;
  const nodes = [...record.addedNodes, ...record.removedNodes];
  return nodes.length > 0 && nodes.every(nativeIsSystemElement);
}

export function observeNativeSettingsGridChanges() {
  const observer = new MutationObserver((records) => {
    if (records.every(nativeMutationIsOwn)) return;
    resetNativeLocaleCache();
    scheduleNativeSettingsGridInstall();
  });
  observer.observe(document.body, { childList: true, subtree: true });
  window.__nativeSettingsGridObserver = observer;
}

export function installNativeSettingsGridObserver() {
  if (window.__nativeSettingsGridObserverInstalled) return;
  window.__nativeSettingsGridObserverInstalled = true;
  document.addEventListener("click", () => scheduleNativeSettingsGridInstall());
  // The script runs at document start, before the body exists.
  if (document.body) observeNativeSettingsGridChanges();
  else document.addEventListener("DOMContentLoaded", observeNativeSettingsGridChanges, { once: true });
}

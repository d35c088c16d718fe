// @ts-check
// The native settings grid: it finds the front-end's grid of equal tiles,
// hides it, and stands in its place bound to the native settings.

import { callNative, nativeLog } from "./bridge_runtime.js";
import {
  nativeCompactText, nativeI18n, nativeLabelAliases, nativeLocaleCode, nativeTextEqualsAlias, nativeTextHasAlias,
} from "./localisation.js";
import { nativeLogout } from "./login_state.js";
import { mergeNativeSettings, nativeSettingsCache } from "./page_api.js";
import {
  nativeElement, nativeElementBox, nativeElementFromTarget, nativeErrorMessage, nativeFontStack, nativeInsideElementId,
  nativeStopEvent, nativeTextNodes, nativeVisibleText,
} from "./screen_dom.js";
import { findNativeGridCell, findNativeLabelElement } from "./settings_tiles.js";
import { updateNativeModeSwitch } from "./switch_sync.js";
import { nativeShowTicketSystem } from "./ticket_pages.js";
import { nativeModeLabelKey } from "./localisation.js";
import { nativeModeIconMarkup, showNativeModePicker } from "./mode_picker.js";
import { nativeCanonicalMode } from "./mode_state.js";

export const nativeSettingsGridStyle = `
#__nativeSettingsGrid{display:grid;grid-template-columns:repeat(3,minmax(0,1fr));width:100%;background:var(--lumox-surface,#fff);border:1px solid var(--lumox-border,#ececec);border-radius:var(--lumox-radius,0);box-shadow:var(--lumox-shadow,none);overflow:hidden;font-family:${nativeFontStack};box-sizing:border-box}
#__nativeSettingsGrid button{appearance:none;-webkit-appearance:none;border:0;border-right:1px solid var(--lumox-border,#ececec);border-bottom:1px solid var(--lumox-border,#ececec);background:var(--lumox-surface,#fff);height:var(--native-settings-cell-height);padding:8px 6px 7px;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:6px;color:var(--lumox-text-2,#5f5f5f);font-size:var(--lumox-tile-label-size,15px);font-weight:500;line-height:1.15;letter-spacing:0;font-family:inherit;cursor:pointer;box-sizing:border-box;min-width:0}
#__nativeSettingsGrid button:nth-of-type(3n){border-right:0}
#__nativeSettingsGrid button:nth-of-type(3n+1):nth-last-of-type(-n+3),#__nativeSettingsGrid button:nth-of-type(3n+1):nth-last-of-type(-n+3)~button{border-bottom:0}
#__nativeSettingsGrid button:active{background:var(--lumox-surface-2,#f6f7f9)}
#__nativeSettingsGrid .native-settings-label{display:flex;align-items:center;justify-content:center;text-align:center;min-height:32px;max-width:100%;overflow-wrap:anywhere;word-break:break-all;line-height:1.2}
#__nativeSettingsGrid:lang(ja) .native-settings-label,#__nativeSettingsGrid:lang(ko) .native-settings-label{word-break:keep-all;line-break:strict}
#__nativeSettingsGrid:lang(ja) .native-settings-label{word-break:auto-phrase}
#__nativeSettingsGrid .native-settings-switch{position:relative;width:58px;height:32px;border-radius:999px;background:var(--lumox-track-off,#bfc0c4);transition:background .18s;flex:none}
#__nativeSettingsGrid .native-settings-switch.is-on{background:var(--lumox-accent,#252e3a)}
#__nativeSettingsGrid .native-settings-knob{position:absolute;top:3px;left:3px;width:26px;height:26px;border-radius:50%;background:#fff;box-shadow:0 1px 3px rgba(0,0,0,.16);transition:left .18s}
#__nativeSettingsGrid .native-settings-switch.is-on .native-settings-knob{left:29px}
#__nativeSettingsGrid [data-native-icon-slot]{width:44px;height:44px;color:var(--lumox-icon,#5f5f5f);display:flex;align-items:center;justify-content:center;flex:none;position:relative}
#__nativeSettingsGrid .native-cloned-icon{width:44px;height:44px;overflow:hidden;font-size:42px;line-height:44px;display:flex;align-items:center;justify-content:center}
#__nativeSettingsGrid .native-cloned-icon *{max-width:44px;max-height:44px}
#__nativeSettingsGrid .native-logout-fallback{position:absolute;left:8px;top:10px;width:24px;height:24px;border:4px solid currentColor;border-right-color:transparent;border-radius:50%;box-sizing:border-box}
#__nativeSettingsGrid .native-logout-fallback::after{content:"";position:absolute;left:10px;top:6px;width:20px;height:4px;background:currentColor}
#__nativeSettingsGrid .native-logout-fallback::before{content:"";position:absolute;left:24px;top:2px;width:8px;height:8px;border-top:4px solid currentColor;border-right:4px solid currentColor;transform:rotate(45deg)}
`;

// A speech bubble with two text lines and a plus sign at its top right.
export const nativeTicketIconMarkup = '<svg viewBox="0 0 48 48" width="44" height="44" fill="none" stroke="currentColor" ' +
  'stroke-width="3.3" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' +
  '<path d="M31 9H12a5 5 0 0 0-5 5v15a5 5 0 0 0 5 5h4v7l8-7h12a5 5 0 0 0 5-5V21"/>' +
  '<path d="M15 19h13M15 26h17"/><path d="M39 5v10M34 10h10"/></svg>';

// Icon slots filled from the front-end's tiles: slot, then the tile's label.
/** @type {[string, () => string][]} */
export const nativeIconSlotLabels = [
  ["account", () => nativeI18n("account")],
  ["order", () => nativeI18n("order")],
  ["http", () => "HTTP:33210"],
  ["socks", () => "SOCKS:33211"],
  ["logout", () => nativeI18n("logout")],
];

// Icons taken from the front-end's grid while it was still laid out, by slot;
// reused when the native grid is rebuilt after the front-end grid was hidden.
let nativeIconTemplates = new Map();
let nativeIconTemplatesGrid = null;

export function nativeSettingsGridStateKey() {
  const cache = nativeSettingsCache();
  return nativeLocaleCode() + "|" + nativeCanonicalMode(cache.mode) + "|" +
    (cache.autoLaunch === true ? "launch1" : "launch0") + "|" + (cache.tun === true ? "tun1" : "tun0");
}

export function nativeSettingsCellHeight() {
  const language = nativeLocaleCode();
  const least = language === "zh" || language === "zhHant" ? 92 : 100;
  return Math.max(least, Math.min(108, window.__nativeSettingsCellHeight || 92));
}

export function nativeGridSwitch(on) {
  const track = nativeElement("span", { className: "native-settings-switch" + (on ? " is-on" : "") });
  track.appendChild(nativeElement("span", { className: "native-settings-knob" }));
  return track;
}

export function nativeGridButton(action, top, label) {
  const button = nativeElement("button", { attributes: { type: "button", "data-native-settings-action": action } });
  button.appendChild(top);
  button.appendChild(nativeElement("span", { className: "native-settings-label", text: label }));
  return button;
}

export function nativeIconSlot(slot) {
  return nativeElement("span", { attributes: { "data-native-icon-slot": slot } });
}

// The mode tile's top: the drawing of the stored mode (three modes do not fit a switch).
export function nativeGridModeIcon(mode) {
  const icon = nativeElement("span", { attributes: { "data-native-mode-icon": mode }, style: "width:44px;height:44px;color:#5f5f5f;display:flex" });
  icon.innerHTML = nativeModeIconMarkup(mode, 44); // a fixed drawing, no outside text
  return icon;
}

export function buildNativeSettingsGrid() {
  const cache = nativeSettingsCache();
  const mode = nativeCanonicalMode(cache.mode);
  const grid = nativeElement("div", {
    attributes: { id: "__nativeSettingsGrid", "data-native-settings-grid": "1", "data-native-settings-state": nativeSettingsGridStateKey() },
  });
  grid.style.setProperty("--native-settings-cell-height", nativeSettingsCellHeight() + "px");
  grid.appendChild(nativeElement("style", { text: nativeSettingsGridStyle }));
  const ticketIcon = nativeElement("span", { attributes: { "data-native-ticket-icon": "1" }, style: "width:44px;height:44px;color:var(--lumox-icon,#5f5f5f);display:flex" });
  ticketIcon.innerHTML = nativeTicketIconMarkup; // a fixed drawing, no outside text
  grid.append(
    nativeGridButton("account", nativeIconSlot("account"), nativeI18n("account")),
    nativeGridButton("order", nativeIconSlot("order"), nativeI18n("order")),
    nativeGridButton("ticket", ticketIcon, nativeI18n("ticket")),
    nativeGridButton("mode", nativeGridModeIcon(mode), nativeI18n(nativeModeLabelKey(mode))),
    nativeGridButton("startup", nativeGridSwitch(cache.autoLaunch === true), nativeI18n("startup")),
    nativeGridButton("tun", nativeGridSwitch(cache.tun === true), nativeI18n("tun")),
    nativeGridButton("noop", nativeIconSlot("http"), "HTTP:33210"),
    nativeGridButton("noop", nativeIconSlot("socks"), "SOCKS:33211"),
    nativeGridButton("logout", nativeIconSlot("logout"), nativeI18n("logout")),
  );
  return grid;
}

export function nativeGridScore(text) {
  const compact = nativeCompactText(text);
  let score = ["account", "order", "startup", "logout"].filter((key) => nativeTextHasAlias(compact, key)).length;
  if (compact.toUpperCase().includes("HTTP")) score += 1;
  if (compact.toUpperCase().includes("SOCKS")) score += 1;
  return score;
}

export function findNativeOriginalSettingsGrid() {
  const marked = document.querySelector('[data-native-original-settings-grid="1"]');
  if (marked) return marked;
  const cell = findNativeGridCell(nativeI18n("account"));
  const grid = cell && cell.parentElement;
  if (!grid || nativeInsideElementId(grid, "__nativeSettingsGrid")) return null;
  return nativeGridScore(nativeVisibleText(grid)) >= 4 ? grid : null;
}

export function recordNativeSettingsCellHeight(grid) {
  if (window.__nativeSettingsCellHeight || !grid.firstElementChild) return;
  const height = nativeElementBox(grid.firstElementChild).height;
  if (height > 60) window.__nativeSettingsCellHeight = Math.round(height);
}

export function hideNativeOriginalSettingsGrid(grid) {
  grid.setAttribute("data-native-original-settings-grid", "1");
  recordNativeSettingsCellHeight(grid);
  const style = grid.style;
  style.position = "absolute";
  style.left = "-10000px";
  style.top = "0";
  style.width = "1px";
  style.height = "1px";
  style.overflow = "hidden";
  style.opacity = "0";
  style.pointerEvents = "none";
}

export function findNativeOriginalSettingsTile(label) {
  const grid = document.querySelector('[data-native-original-settings-grid="1"]');
  if (!grid) return null;
  const node = nativeTextNodes(grid).find((candidate) => candidate.nodeValue.trim() !== "" && nativeTextEqualsAlias(candidate.nodeValue, label));
  if (!node) return null;
  return [...grid.children].find((child) => child.contains(node)) || null;
}

// The front-end tile's icon: the descendant nearest 36 by 36 px that is
// neither the label nor holds it, else its first direct child of that kind.
export function nativeTileIcon(tile, label) {
  const labelElement = findNativeLabelElement(tile, label);
  const labelTop = labelElement ? nativeElementBox(labelElement).top : Infinity;
  const unrelated = (element) => element !== labelElement && !(labelElement && element.contains(labelElement)) &&
    !nativeTextHasAlias(nativeVisibleText(element), label);
  let best = null;
  let bestScore = Infinity;
  for (const element of tile.querySelectorAll("*")) {
    if (!unrelated(element)) continue;
    const box = nativeElementBox(element);
    if (box.width < 16 || box.width > 70 || box.height < 16 || box.height > 70 || box.top > labelTop) continue;
    const score = Math.abs(box.width - 36) + Math.abs(box.height - 36) + (element.children.length === 0 ? 8 : 0);
    if (score < bestScore) {
      best = element;
      bestScore = score;
    }
  }
  if (best) return best;
  return [...tile.children].find((child) => unrelated(child) && !child.querySelector("[data-native-icon-slot]")) || null;
}

export function syncNativeSettingsGridIcons(grid) {
  const original = document.querySelector('[data-native-original-settings-grid="1"]') || findNativeOriginalSettingsGrid();
  if (original !== nativeIconTemplatesGrid) {
    nativeIconTemplates = new Map();
    nativeIconTemplatesGrid = original;
  }
  for (const [slotName, labelOf] of nativeIconSlotLabels) {
    const slot = grid.querySelector('[data-native-icon-slot="' + slotName + '"]');
    if (!slot || slot.getAttribute("data-native-icon-ready") === "1") continue;
    if (!nativeIconTemplates.has(slotName) && original) {
      const label = labelOf();
      const tile = [...original.children].find((child) => nativeTextHasAlias(nativeVisibleText(child), label));
      const icon = tile && nativeTileIcon(tile, label);
      if (icon) nativeIconTemplates.set(slotName, icon.cloneNode(true));
    }
    const template = nativeIconTemplates.get(slotName);
    if (template) {
      const clone = template.cloneNode(true);
      clone.removeAttribute("id");
      clone.querySelectorAll("[id]").forEach((element) => element.removeAttribute("id"));
      clone.classList.add("native-cloned-icon");
      slot.replaceChildren(clone);
      slot.setAttribute("data-native-icon-ready", "1");
    } else if (slotName === "logout" && !slot.firstChild) {
      slot.appendChild(nativeElement("span", { className: "native-logout-fallback" }));
    }
  }
}

export function installNativeSettingsGrid() {
  const original = findNativeOriginalSettingsGrid();
  if (!original || !original.parentNode) return false;
  const existing = document.getElementById("__nativeSettingsGrid");
  if (existing && existing.parentNode === original.parentNode && existing.nextElementSibling === original) {
    renderNativeSettingsGrid();
    syncNativeSettingsGridIcons(document.getElementById("__nativeSettingsGrid"));
    hideNativeOriginalSettingsGrid(original);
    return true;
  }
  if (existing) existing.remove();
  recordNativeSettingsCellHeight(original);
  const grid = buildNativeSettingsGrid();
  original.parentNode.insertBefore(grid, original);
  syncNativeSettingsGridIcons(grid);
  hideNativeOriginalSettingsGrid(original);
  nativeLog("native.settingsGrid.installed");
  return true;
}

export function renderNativeSettingsGrid() {
  const grid = document.getElementById("__nativeSettingsGrid");
  if (!grid || grid.getAttribute("data-native-settings-state") === nativeSettingsGridStateKey()) return;
  const next = buildNativeSettingsGrid();
  grid.replaceWith(next);
  syncNativeSettingsGridIcons(next);
}

export function scheduleNativeSettingsGridInstall() {
  clearTimeout(window.__nativeSettingsGridInstallTimer);
  const sinceLast = Date.now() - (window.__nativeSettingsGridLastInstallAt || 0);
  window.__nativeSettingsGridInstallTimer = setTimeout(() => {
    window.__nativeSettingsGridLastInstallAt = Date.now();
    installNativeSettingsGrid();
    renderNativeSettingsGrid();
    updateNativeModeSwitch(nativeSettingsCache().mode || "rule");
  }, Math.max(180, 500 - sinceLast));
}

// A switch tile: flip the cached value, draw it, ask the native side, draw its answer.
export function nativeGridToggle(field, logKey, command, argsOf) {
  const cache = nativeSettingsCache();
  const next = cache[field] !== true;
  nativeLog("native.settingsGrid." + logKey + ": " + next);
  cache[field] = next;
  renderNativeSettingsGrid();
  callNative(command, argsOf(next)).then((answer) => {
    mergeNativeSettings(answer);
    renderNativeSettingsGrid();
  }, (error) => nativeLog("native.settingsGrid." + logKey + ".error: " + nativeErrorMessage(error)));
}

export function installNativeSettingsGridClickSync() {
  if (window.__nativeSettingsGridClickInstalled) return;
  window.__nativeSettingsGridClickInstalled = true;
  document.addEventListener("click", (event) => {
    const target = nativeElementFromTarget(event.target);
    const button = target && target.closest("#__nativeSettingsGrid [data-native-settings-action]");
    if (!button) return;
    nativeStopEvent(event);
    const action = button.getAttribute("data-native-settings-action");
    if (action === "mode") showNativeModePicker();
    else if (action === "startup") nativeGridToggle("autoLaunch", "autoLaunch", "setAutoLaunch", (next) => [{ openAtLogin: next }]);
    else if (action === "tun") nativeGridToggle("tun", "tun", "setTun", (next) => [next]);
    else if (action === "logout") nativeLogout();
    else if (action === "account" || action === "order" || action === "ticket") nativeRouteFallback(action);
  }, true);
}

export function nativeRouteFallback(action) {
  if (action === "ticket") {
    try {
      return nativeShowTicketSystem();
    } catch (error) {
      nativeLog("native.settingsGrid.ticket.error: " + nativeErrorMessage(error));
      return false;
    }
  }
  window.__nativeSuppressProxyStopUntil = Date.now() + 1800;
  for (const alias of nativeLabelAliases(action)) {
    if (clickNativeOriginalSettings(alias)) return true;
  }
  nativeLog("native.settingsGrid.route.miss: " + action);
  return false;
}

export function clickNativeOriginalSettings(label) {
  const tile = findNativeOriginalSettingsTile(label);
  if (!tile) return false;
  const target = /** @type {HTMLElement} */ (tile.querySelector('a,button,[role="button"]') || tile);
  const grid = /** @type {HTMLElement | null} */ (document.querySelector('[data-native-original-settings-grid="1"]'));
  const previous = grid ? grid.style.pointerEvents : "";
  if (grid) grid.style.pointerEvents = "auto";
  try {
    if (typeof target.click === "function") target.click();
    else target.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
  } finally {
    if (grid) grid.style.pointerEvents = previous;
  }
  setTimeout(scheduleNativeSettingsGridInstall, 180);
  return true;
}

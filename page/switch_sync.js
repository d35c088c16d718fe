// @ts-check
// Keeps the front-end's own mode, start-at-login and TUN switches in step
// with the native settings while the native grid is not in place; on the
// route page it takes over the compact rule/global switch.

import { callNative, nativeLog } from "./bridge_runtime.js";
import {
  nativeCompactText, nativeI18n, nativeLabelAliases, nativeModeLabelKey, nativeModeLabelRegex, nativeTextEqualsAlias,
  nativeTextHasAlias,
} from "./localisation.js";
import { mergeNativeSettings, nativeSettingsCache } from "./page_api.js";
import {
  nativeElement, nativeElementBox, nativeElementFromTarget, nativeErrorMessage, nativeInsideElementId,
  nativeInsideSystemElement, nativeStopEvent, nativeTextNodes, nativeThemeValue, nativeTileMaxWidth, nativeVisibleText,
} from "./screen_dom.js";
import { isNativeOriginalRoutePage } from "./proxy_picker.js";
import {
  findNativeGridCell, findNativeLabelElement, findNativeSettingsTile, nativeTileTextLooksSingle, replaceNativeTileText,
} from "./settings_tiles.js";
import { renderNativeSettingsGrid } from "./settings_grid.js";
import { changeNativeMode, nativeCanonicalMode, nativeModes } from "./mode_state.js";

export const nativeSwitchOnColor = "#252e3a";
export const nativeSwitchOffColor = "#bfc0c4";
export const nativeKnobColor = "#fff";
export const nativeKnobShadow = "0 1px 3px rgba(0,0,0,.16)";

export function nativeGridPresent() {
  return Boolean(document.getElementById("__nativeSettingsGrid"));
}

export const nativeModeLabelKeys = ["ruleMode", "globalMode", "directMode"];

export function nativeIsModeText(text) {
  return nativeModeLabelKeys.some((key) => nativeTextEqualsAlias(text, key));
}

export function nativeHasModeText(text) {
  return nativeModeLabelKeys.some((key) => nativeTextHasAlias(text, key));
}

export function nativeModeLabel(mode) {
  return nativeI18n(nativeModeLabelKey(mode));
}

// A list of choices names every mode; only a label that stands for the
// current mode is the front-end's state.
export function nativeInsideModeChoices(node) {
  const element = node && node.nodeType === 1 ? node : node && node.parentElement;
  return Boolean(element && element.closest('[role="radiogroup"],[role="radio"],[role="listbox"],[role="menu"]'));
}

export function nativeHasVisibleText(element) {
  return nativeVisibleText(element).trim() !== "";
}

export function nativeCornerRadius(element) {
  const radius = parseFloat(getComputedStyle(element).borderTopLeftRadius);
  return Number.isFinite(radius) ? radius : 0;
}

// The switch track among root's descendants: the box nearest 58 by 32 px
// that holds neither text nor a picture (a label or an icon is no track).
export function nativeSwitchTrackFromTile(root, label) {
  const rootBox = nativeElementBox(root);
  const labelTop = label ? nativeElementBox(label).top : Infinity;
  let best = null;
  let bestScore = Infinity;
  for (const element of root.querySelectorAll("*")) {
    const box = nativeElementBox(element);
    if (box.width < 34 || box.width > 110 || box.height < 16 || box.height > 54 || box.top > labelTop) continue;
    if (box.left < rootBox.left - 2 || box.right > rootBox.right + 2) continue;
    if (nativeHasVisibleText(element) || element.matches("svg,img") || element.querySelector("svg,img")) continue;
    let score = Math.abs(box.width - 58) + Math.abs(box.height - 32);
    if (nativeCornerRadius(element) < Math.min(box.width, box.height) / 3) score += 25;
    if (score < bestScore) {
      best = element;
      bestScore = score;
    }
  }
  return best;
}

// A level above a label text node, climbing at most six, that holds the
// label and has the box of a tile.
export function nativeTileAroundText(node, key, stopKey) {
  let level = node.parentElement;
  for (let depth = 0; depth < 6 && level; depth += 1, level = level.parentElement) {
    const text = nativeVisibleText(level);
    if (stopKey && nativeTextHasAlias(text, stopKey)) return null;
    if (!nativeTextHasAlias(text, key)) continue;
    const box = nativeElementBox(level);
    if (box.width >= 70 && box.height >= 55 && box.height <= 180) return level;
  }
  return null;
}

// Size, corner and knob of the front-end's own start-at-login switch, copied
// onto the switches the page script restyles.
export function nativeStartupSwitchMetrics() {
  const node = nativeTextNodes().find((candidate) => candidate.nodeValue.trim() !== "" &&
    nativeTextEqualsAlias(candidate.nodeValue, "startup") && !nativeInsideSystemElement(candidate));
  const tile = node && nativeTileAroundText(node, "startup");
  if (!tile) return null;
  const labelTop = nativeElementBox(node.parentElement).top;
  let track = null;
  let bestScore = Infinity;
  for (const element of tile.querySelectorAll("*")) {
    if (nativeHasVisibleText(element)) continue;
    const box = nativeElementBox(element);
    if (box.width < 36 || box.width > 100 || box.height < 18 || box.height > 50 || box.top > labelTop) continue;
    const score = Math.abs(box.width - 58) + Math.abs(box.height - 32);
    if (score < bestScore) {
      track = element;
      bestScore = score;
    }
  }
  if (!track) return null;
  const box = nativeElementBox(track);
  const metrics = { width: Math.round(box.width), height: Math.round(box.height), radius: getComputedStyle(track).borderTopLeftRadius };
  const knob = track.firstElementChild;
  const knobBox = knob && nativeElementBox(knob);
  if (knobBox && knobBox.width >= 14 && knobBox.width <= 40 && knobBox.height >= 14 && knobBox.height <= 40) {
    const knobStyle = getComputedStyle(knob);
    metrics.knob = Math.round(Math.max(knobBox.width, knobBox.height));
    metrics.knobBackground = knobStyle.backgroundColor;
    metrics.knobShadow = knobStyle.boxShadow;
  }
  return metrics;
}

export function styleNativeSwitchElement(track, on) {
  const reference = nativeStartupSwitchMetrics();
  const own = nativeElementBox(track);
  let knob = track.firstElementChild;
  const knobBox = knob && nativeElementBox(knob);
  if (!knobBox || knobBox.width < 14 || knobBox.width > 36 || knobBox.height < 14 || knobBox.height > 36) {
    knob = track.querySelector(":scope > [data-native-mode-knob]");
    if (!knob) {
      knob = nativeElement("span", { attributes: { "data-native-mode-knob": "1" } });
      track.appendChild(knob);
    }
  }
  const width = reference ? reference.width : Math.round(own.width);
  const height = reference ? reference.height : Math.round(own.height);
  const knobSize = reference && reference.knob ? reference.knob : Math.max(20, Math.min(30, height - 4));
  const inset = Math.max(2, Math.round((height - knobSize) / 2));
  track.setAttribute("data-native-mode-switch", on ? "global" : "rule");
  const style = track.style;
  style.width = style.minWidth = width + "px";
  style.height = style.minHeight = height + "px";
  style.background = on ? nativeThemeValue("--lumox-accent", nativeSwitchOnColor)
    : nativeThemeValue("--lumox-track-off", nativeSwitchOffColor);
  style.borderRadius = reference && reference.radius ? reference.radius : "999px";
  if (!style.position || style.position === "static") style.position = "relative";
  style.transition = "background .18s";
  style.overflow = "hidden";
  const knobStyle = knob.style;
  knobStyle.position = "absolute";
  knobStyle.top = inset + "px";
  knobStyle.left = (on ? Math.max(inset, width - knobSize - inset) : inset) + "px";
  knobStyle.width = knobStyle.height = knobSize + "px";
  knobStyle.borderRadius = "50%";
  knobStyle.background = reference && reference.knobBackground ? reference.knobBackground : nativeKnobColor;
  knobStyle.boxShadow = reference && reference.knobShadow ? reference.knobShadow : nativeKnobShadow;
  knobStyle.transition = "left .18s";
  knobStyle.transform = "none";
}

export function styleNativeModeSwitch(tile, label, on) {
  const track = nativeSwitchTrackFromTile(tile, label);
  if (track) styleNativeSwitchElement(track, on);
}

// The compact mode control of the route page around element.
export function nativeCompactModeControlFromElement(element) {
  let level = element;
  for (let depth = 0; depth < 7 && level; depth += 1, level = level.parentElement) {
    const text = nativeVisibleText(level);
    if (nativeTextHasAlias(text, "startup") || nativeTextHasAlias(text, "tun")) return null;
    if (!nativeHasModeText(text)) continue;
    const box = nativeElementBox(level);
    if (box.width < 54 || box.width > 180 || box.height < 22 || box.height > 72) continue;
    if (level.matches('input[type="checkbox"],[role="checkbox"],[role="switch"]') ||
      level.querySelector('input[type="checkbox"],[role="checkbox"],[role="switch"]')) return level;
  }
  return null;
}

export const nativeCompactModeTexts = { rule: "规则", global: "全局", direct: "直连" };

export function updateNativeCompactModeSwitch(mode) {
  const global = mode === "global";
  for (const node of nativeTextNodes()) {
    if (nativeInsideSystemElement(node) || nativeInsideModeChoices(node) || !nativeIsModeText(node.nodeValue)) continue;
    const control = nativeCompactModeControlFromElement(node.parentElement);
    if (!control) continue;
    const next = node.nodeValue.replace(nativeModeLabelRegex(), nativeCompactModeTexts[mode] || nativeCompactModeTexts.rule);
    if (next !== node.nodeValue) node.nodeValue = next;
    control.setAttribute("data-native-compact-mode", global ? "global" : "rule");
    const box = control.matches('input[type="checkbox"],[role="checkbox"],[role="switch"]')
      ? control : control.querySelector('input[type="checkbox"],[role="checkbox"],[role="switch"]');
    if (box.tagName === "INPUT") box.checked = global;
    box.setAttribute("aria-checked", global ? "true" : "false");
    return;
  }
}

export function updateNativeModeSwitch(mode) {
  if (isNativeOriginalRoutePage()) {
    updateNativeCompactModeSwitch(mode);
    return;
  }
  const label = nativeModeLabel(mode);
  const currentKey = nativeModeLabelKey(mode);
  for (const node of nativeTextNodes()) {
    if (nativeInsideSystemElement(node) || nativeInsideModeChoices(node) || !nativeIsModeText(node.nodeValue)) continue;
    const next = node.nodeValue.replace(nativeModeLabelRegex(), label);
    if (next !== node.nodeValue) node.nodeValue = next;
    let level = node.parentElement;
    for (let depth = 0; depth < 6 && level; depth += 1, level = level.parentElement) {
      const text = nativeVisibleText(level);
      if (nativeTextHasAlias(text, "startup")) break;
      if (!nativeTextHasAlias(text, currentKey)) continue;
      const box = nativeElementBox(level);
      if (box.width >= 70 && box.height >= 55 && box.height <= 180) {
        styleNativeModeSwitch(level, node.parentElement, mode === "global");
        break;
      }
    }
  }
}

export function markNativeMode(mode) {
  nativeSettingsCache().mode = mode;
  if (!nativeGridPresent()) updateNativeModeSwitch(mode);
  renderNativeSettingsGrid();
}

export function forceModeTileStateFromClick(target, mode) {
  let tile = null;
  let level = nativeElementFromTarget(target);
  for (let depth = 0; depth < 8 && level; depth += 1, level = level.parentElement) {
    const text = nativeVisibleText(level);
    if (nativeTextHasAlias(text, "startup") || nativeTextHasAlias(text, "tun")) break;
    if (!nativeHasModeText(text)) continue;
    const box = nativeElementBox(level);
    if (box.width >= 70 && box.height >= 55 && box.height <= 220 && box.width <= nativeTileMaxWidth() &&
      nativeTileTextLooksSingle(text, nativeModeLabel(mode))) {
      tile = level;
      break;
    }
  }
  const others = nativeModes.filter((candidate) => candidate !== mode);
  tile = tile || [mode, ...others].map((candidate) => findNativeSettingsTile(nativeModeLabel(candidate))).find(Boolean);
  if (!tile) return;
  replaceNativeTileText(tile, nativeModeLabelRegex(), nativeModeLabel(mode));
  styleNativeModeSwitch(tile, findNativeLabelElement(tile, nativeModeLabel(mode)), mode === "global");
}

export function installModeClickSync() {
  if (window.__nativeModeClickSyncInstalled) return;
  window.__nativeModeClickSyncInstalled = true;
  document.addEventListener("click", (event) => {
    const target = nativeElementFromTarget(event.target);
    if (!target || !isNativeOriginalRoutePage() || !nativeCompactModeControlFromElement(target)) return;
    nativeStopEvent(event);
    // The compact switch has two sides: rule (and direct) on one, global on the other.
    const clicked = nativeCanonicalMode(nativeSettingsCache().mode);
    const mode = clicked === "global" ? "rule" : "global";
    nativeLog("native.mode.click: " + clicked + " -> " + mode);
    // Drawn once the native side has stored the mode, again a little later
    // for a front-end that re-renders its own state after the click.
    changeNativeMode(mode, "native.mode.click").then((stored) => {
      forceModeTileStateFromClick(target, stored);
      setTimeout(() => markNativeMode(stored), 120);
      setTimeout(() => forceModeTileStateFromClick(target, stored), 140);
    }, () => undefined);
  }, true);
}

export function nativeIsStartupClick(target) {
  let level = nativeElementFromTarget(target);
  if (!level || nativeInsideElementId(level, "__nativeProxyPicker") || nativeInsideElementId(level, "__nativeSettingsGrid")) return false;
  for (let depth = 0; depth < 7 && level; depth += 1, level = level.parentElement) {
    const text = nativeCompactText(nativeVisibleText(level));
    if (text.length > 140 || !nativeTextHasAlias(text, "startup")) continue;
    const box = nativeElementBox(level);
    if (box.width >= 50 && box.height >= 24 && box.height <= 180) return true;
  }
  return false;
}

export function installStartupClickSync() {
  if (window.__nativeStartupClickSyncInstalled) return;
  window.__nativeStartupClickSyncInstalled = true;
  document.addEventListener("click", (event) => {
    if (!nativeIsStartupClick(event.target)) return;
    const next = nativeSettingsCache().autoLaunch !== true;
    nativeLog("native.autoLaunch.click: " + next);
    setTimeout(installTunTile, 120);
    setTimeout(installTunTile, 500);
    setTimeout(() => {
      if (Date.now() - (window.__nativeAutoLaunchElectronAt || 0) < 350) return;
      callNative("setAutoLaunch", [{ openAtLogin: next }]).then((answer) => {
        markNativeStartup(mergeNativeSettings(answer).autoLaunch === true);
        setTimeout(installTunTile, 80);
      }, (error) => nativeLog("native.autoLaunch.click.error: " + nativeErrorMessage(error)));
    }, 80);
  }, true);
}

export function markNativeStartup(enabled) {
  nativeSettingsCache().autoLaunch = Boolean(enabled);
  renderNativeSettingsGrid();
}

export function nativeMarkedTunTile() {
  return document.querySelector('[data-native-tun-tile="1"]');
}

export function styleNativeTunTile(tile, on) {
  const track = tile.querySelector('[data-native-tun-switch="1"]') ||
    nativeSwitchTrackFromTile(tile, findNativeLabelElement(tile, nativeI18n("tun")));
  if (track) styleNativeSwitchElement(track, on);
}

export function removeNativeTunTiles() {
  document.querySelectorAll('[data-native-tun-tile="1"]').forEach((tile) => tile.remove());
  for (let round = 0; round < 6; round += 1) {
    const hasTunText = nativeTextNodes().some((node) => !nativeInsideSystemElement(node) && node.nodeValue.trim() !== "" &&
      nativeTextEqualsAlias(node.nodeValue, "tun"));
    if (!hasTunText) return;
    const tile = findNativeGridCell(nativeI18n("tun")) || findNativeSettingsTile(nativeI18n("tun"));
    if (!tile) return;
    tile.remove();
  }
}

export function nativeEscapeLiteral(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

export function installTunTile() {
  if (nativeGridPresent()) return;
  const startup = findNativeGridCell(nativeI18n("startup"));
  if (!startup) return;
  const on = nativeSettingsCache().tun === true;
  const existing = findNativeGridCell(nativeI18n("tun"));
  if (existing && existing.parentElement === startup.parentElement) {
    if (startup.nextElementSibling !== existing) {
      startup.after(existing);
      nativeLog("native.tun.tile.repositioned");
    }
    styleNativeTunTile(existing, on);
    return;
  }
  removeNativeTunTiles();
  const startupTrack = nativeSwitchTrackFromTile(startup, findNativeLabelElement(startup, nativeI18n("startup")));
  if (startupTrack) startupTrack.setAttribute("data-native-tun-switch-source", "1");
  const tile = /** @type {Element} */ (startup.cloneNode(true));
  if (startupTrack) startupTrack.removeAttribute("data-native-tun-switch-source");
  tile.removeAttribute("id");
  tile.querySelectorAll("[id]").forEach((element) => element.removeAttribute("id"));
  tile.setAttribute("data-native-tun-tile", "1");
  const aliases = nativeLabelAliases("startup").sort((a, b) => b.length - a.length).map(nativeEscapeLiteral);
  replaceNativeTileText(tile, new RegExp(aliases.join("|"), "gi"), nativeI18n("tun"));
  const track = tile.querySelector("[data-native-tun-switch-source]");
  if (track) {
    track.removeAttribute("data-native-tun-switch-source");
    track.setAttribute("data-native-tun-switch", "1");
  }
  startup.after(tile);
  nativeLog("native.tun.tile.inserted");
  styleNativeTunTile(tile, on);
}

export function markNativeTun(enabled) {
  nativeSettingsCache().tun = Boolean(enabled);
  renderNativeSettingsGrid();
  if (nativeGridPresent()) return;
  const tile = nativeMarkedTunTile() || findNativeSettingsTile(nativeI18n("tun"));
  if (tile) styleNativeTunTile(tile, Boolean(enabled));
  else installTunTile();
}

export function installTunClickSync() {
  if (window.__nativeTunClickSyncInstalled) return;
  window.__nativeTunClickSyncInstalled = true;
  document.addEventListener("click", (event) => {
    const target = nativeElementFromTarget(event.target);
    if (!target || !target.closest('[data-native-tun-tile="1"]')) return;
    nativeStopEvent(event);
    const next = nativeSettingsCache().tun !== true;
    nativeLog("native.tun.click: " + next);
    markNativeTun(next);
    callNative("setTun", [next]).then((answer) => {
      markNativeTun(mergeNativeSettings(answer).tun === true);
    }, (error) => {
      nativeLog("native.tun.click.error: " + nativeErrorMessage(error));
      markNativeTun(!next);
    });
  }, true);
}

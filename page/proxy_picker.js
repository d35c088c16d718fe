// @ts-check
// The native node picker, and the clicks on the front-end's node-line card
// and on the rows of its own route page.

import { callNative, nativeLog } from "./bridge_runtime.js";
import {
  nativeCompactText, nativeI18n, nativeLabelAliases, nativeLocaleCode, nativeTextHasAlias,
} from "./localisation.js";
import { currentNativeSubscribeUrl } from "./login_state.js";
import {
  nativeCollapsedText, nativeElement, nativeElementBox, nativeElementFromTarget, nativeErrorMessage, nativeFontStack,
  nativeInsideElementId, nativeInsideSystemElement, nativeStopEvent, nativeVisibleText, nativeWindowWidth,
} from "./screen_dom.js";
import {
  fetchNativeServers, nativeKnownProxyNames, nativeMainProxyGroup, patchDisplayedProxyName,
  refreshDisplayedCurrentProxy, rememberNativeProxyName, scheduleProxyNamePatch, shouldHideProxyChoice,
  textLooksLikeProxyName,
} from "./proxy_display.js";

export const nativePickerStyle = `
#__nativeProxyPicker{position:fixed;inset:0;z-index:2147483647;background:rgba(0,0,0,.32);font-family:${nativeFontStack};display:flex;flex-direction:column;justify-content:flex-end}
#__nativeProxyPicker [data-native-picker-panel]{background:var(--lumox-surface,#fff);color:var(--lumox-text,#111);max-height:78vh;border-radius:14px 14px 0 0;box-shadow:0 -10px 28px rgba(0,0,0,.18);display:flex;flex-direction:column;overflow:hidden}
#__nativeProxyPicker .native-picker-header{display:flex;align-items:center;gap:8px;padding:14px 18px;border-bottom:1px solid var(--lumox-border,#e7eaf0)}
#__nativeProxyPicker .native-picker-title{flex:1;min-width:0;font-size:17px;font-weight:700;color:var(--lumox-text,#111);overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
#__nativeProxyPicker .native-picker-header button{flex:none;white-space:nowrap;font-size:14px;border:0;border-radius:16px;padding:7px 12px;cursor:pointer;font-family:inherit}
#__nativeProxyPicker [data-native-picker-refresh]{background:var(--lumox-accent-soft,#eef3ff);color:var(--lumox-accent,#1f4fd8)}
#__nativeProxyPicker [data-native-picker-close]{background:var(--lumox-surface-2,#f1f3f6);color:var(--lumox-text,#333)}
#__nativeProxyPicker .native-picker-list{overflow-y:auto;max-height:calc(78vh - 58px)}
#__nativeProxyPicker [data-native-proxy-name]{display:block;width:100%;text-align:left;padding:14px 18px;font-size:16px;line-height:1.35;color:var(--lumox-text,#111);border:0;border-bottom:1px solid var(--lumox-border,#eceff3);background:var(--lumox-surface,#fff);overflow-wrap:anywhere;font-family:inherit;cursor:pointer;content-visibility:auto;contain-intrinsic-size:auto 50px}
#__nativeProxyPicker [data-native-proxy-name].is-current{background:var(--lumox-accent-soft,#eef3ff)}
`;

export function removeNativeProxyPicker() {
  const picker = document.getElementById("__nativeProxyPicker");
  if (picker) picker.remove();
}

// Draws the picker for these names, replacing an open one.
export function renderNativeProxyPicker(names) {
  removeNativeProxyPicker();
  const picker = nativeElement("div", { attributes: { id: "__nativeProxyPicker" } });
  picker.appendChild(nativeElement("style", { text: nativePickerStyle }));
  const panel = nativeElement("div", { attributes: { "data-native-picker-panel": "1" } });
  const header = nativeElement("div", { className: "native-picker-header" });
  header.appendChild(nativeElement("div", { className: "native-picker-title", text: nativeI18n("nodeRoute") }));
  header.appendChild(nativeElement("button", { attributes: { type: "button", "data-native-picker-refresh": "1" }, text: nativeI18n("refresh") }));
  header.appendChild(nativeElement("button", { attributes: { type: "button", "data-native-picker-close": "1" }, text: nativeI18n("close") }));
  const list = nativeElement("div", { className: "native-picker-list" });
  panel.append(header, list);
  picker.appendChild(panel);
  picker.addEventListener("click", onNativePickerClick, true);
  appendNativePickerRows(picker, list, names, 0);
  (document.body || document.documentElement).appendChild(picker);
  return picker;
}

// Rows drawn with the picker's first frame; the rest follow in batches, one
// per frame, so that a list of thousands opens at once.
export const nativePickerFirstRows = 100;
export const nativePickerRowBatch = 2000;

export function appendNativePickerRows(picker, list, names, from) {
  const current = String(window.__nativeLastSelectedProxy || "");
  const until = Math.min(names.length, from === 0 ? nativePickerFirstRows : from + nativePickerRowBatch);
  const rows = document.createDocumentFragment();
  for (let index = from; index < until; index += 1) {
    const row = document.createElement("button");
    row.type = "button";
    row.setAttribute("data-native-proxy-name", names[index]);
    if (names[index] === current) row.className = "is-current";
    row.textContent = names[index];
    rows.appendChild(row);
  }
  list.appendChild(rows);
  if (until < names.length) {
    requestAnimationFrame(() => {
      if (picker.isConnected) appendNativePickerRows(picker, list, names, until);
    });
  }
}

export function visibleNativeProxyNames(names) {
  return names.filter((name) => String(name).trim() !== "" && !shouldHideProxyChoice(name));
}

export async function showNativeProxyPicker() {
  let names = nativeKnownProxyNames();
  if (names.length === 0) {
    await fetchNativeServers();
    names = nativeKnownProxyNames();
  }
  names = visibleNativeProxyNames(names);
  if (names.length === 0) return null;
  return renderNativeProxyPicker(names);
}

export function refreshNativeProxyPicker(picker, button) {
  picker.setAttribute("data-native-picker-busy", "1");
  const label = button.textContent;
  button.textContent = nativeI18n("refreshing");
  button.style.opacity = ".72";
  const address = currentNativeSubscribeUrl();
  nativeLog("native.picker.refresh.start" + (address ? "" : ": no-url"));
  const reload = address
    ? callNative("updateConfig", [address]).then(() => {
      try {
        window.localStorage.setItem("__nativeLastSubscribeUrl", address);
      } catch {
        // The address is asked for again on the next refresh.
      }
      return fetchNativeServers();
    })
    : fetchNativeServers();
  reload.then(() => {
    const names = visibleNativeProxyNames(nativeKnownProxyNames());
    nativeLog("native.picker.refresh.ok: count=" + names.length);
    scheduleProxyNamePatch("picker-refresh");
    renderNativeProxyPicker(names);
  }, (error) => {
    nativeLog("native.picker.refresh.error: " + nativeErrorMessage(error));
    picker.removeAttribute("data-native-picker-busy");
    button.textContent = label;
    button.style.opacity = "";
  });
}

export function selectNativeProxyFromPicker(picker, name) {
  picker.setAttribute("data-native-picker-busy", "1");
  nativeLog("native.picker.select: " + name);
  rememberNativeProxyName(name);
  patchDisplayedProxyName(name);
  picker.remove();
  callNative("setProxy", [{ group: nativeMainProxyGroup(), name }]).then(() => {
    scheduleProxyNamePatch("picker");
    setTimeout(refreshDisplayedCurrentProxy, 120);
  }, (error) => nativeLog("native.picker.setProxy.error: " + nativeErrorMessage(error)));
}

export function onNativePickerClick(event) {
  const picker = event.currentTarget;
  const target = nativeElementFromTarget(event.target);
  if (!target) return;
  const busy = picker.getAttribute("data-native-picker-busy") === "1";
  const refresh = target.closest("[data-native-picker-refresh]");
  const row = target.closest("[data-native-proxy-name]");
  if (refresh) {
    nativeStopEvent(event);
    if (!busy) refreshNativeProxyPicker(picker, refresh);
  } else if (row) {
    nativeStopEvent(event);
    if (!busy) selectNativeProxyFromPicker(picker, row.getAttribute("data-native-proxy-name"));
  } else if (target.closest("[data-native-picker-close]") || !target.closest("[data-native-picker-panel]")) {
    nativeStopEvent(event);
    picker.remove();
  }
}

// Whether a level of the node-line card names something other than a node line.
export function nativeTextNamesOtherCard(text) {
  const lower = text.toLowerCase();
  return ["currentSubscription", "admin", "connect", "used", "valid"].some((key) => nativeTextHasAlias(text, key)) ||
    text.includes("中文") || lower.includes("language") || lower.includes("english");
}

// The text with every nodeRoute alias removed, ignoring case.
export function nativeTextWithoutNodeRoute(text) {
  let rest = text;
  for (const alias of nativeLabelAliases("nodeRoute")) {
    const escaped = alias.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    rest = rest.replace(new RegExp(escaped, "gi"), "");
  }
  return rest.trim();
}

export function isNodeRouteClick(target) {
  let level = nativeElementFromTarget(target);
  if (!level || nativeInsideElementId(level, "__nativeProxyPicker")) return false;
  const widest = Math.max(560, nativeWindowWidth() * 0.78);
  for (let depth = 0; depth < 6 && level; depth += 1, level = level.parentElement) {
    const text = nativeCollapsedText(level);
    if (!text || text.length > 140 || !nativeTextHasAlias(text, "nodeRoute") || nativeTextNamesOtherCard(text)) continue;
    const rest = nativeTextWithoutNodeRoute(text);
    if (!rest || !(nativeTextHasAlias(rest, "selectRoute") || textLooksLikeProxyName(rest))) continue;
    const box = nativeElementBox(level);
    if (box.width >= 100 && box.height >= 44 && box.height <= 220 && box.width <= widest) return true;
  }
  return false;
}

export function isNativeOriginalRoutePage() {
  const text = nativeCompactText(nativeVisibleText(document.body));
  return text.includes("切换线路") && text.includes("选择你喜欢的线路");
}

export function proxyNameFromClickTarget(target) {
  const names = [...nativeKnownProxyNames()].sort((a, b) => b.length - a.length);
  const levels = [];
  for (let level = nativeElementFromTarget(target); level && levels.length < 7; level = level.parentElement) levels.push(level);
  for (const level of levels) {
    const text = nativeCollapsedText(level);
    const name = names.find((candidate) => text === candidate);
    if (name) return name;
  }
  for (const level of levels) {
    if (level.children.length > 4) continue;
    const text = nativeCollapsedText(level);
    const name = names.find((candidate) => text.includes(candidate) && text.length - candidate.length <= 18);
    if (name) return name;
  }
  return "";
}

export function selectNativeProxyFromRoutePage(name) {
  nativeLog("native.originalPicker.select: " + name);
  rememberNativeProxyName(name);
  patchDisplayedProxyName(name);
  callNative("setProxy", [{ group: nativeMainProxyGroup(), name }]).then(() => {
    scheduleProxyNamePatch("original-picker");
    setTimeout(refreshDisplayedCurrentProxy, 120);
    setTimeout(() => window.history.back(), 80);
  }, (error) => nativeLog("native.originalPicker.setProxy.error: " + nativeErrorMessage(error)));
}

// A front-end with a node picker of its own declares it with
// <meta name="lumox-node-picker" content="front-end">: the taps on its
// node-line card and on the rows of its route page are then its own.
function nativeFrontEndHasOwnPicker() {
  const marker = document.querySelector('meta[name="lumox-node-picker"]');
  return Boolean(marker) && String(marker.getAttribute("content") || "").trim().toLowerCase() === "front-end";
}

export function installProxyClickSync() {
  if (window.__nativeProxyClickSyncInstalled) return;
  window.__nativeProxyClickSyncInstalled = true;
  document.addEventListener("click", (event) => {
    if (nativeInsideSystemElement(event.target) || nativeFrontEndHasOwnPicker()) return;
    if (nativeLocaleCode() === "zh") {
      if (!isNativeOriginalRoutePage()) return;
      const name = proxyNameFromClickTarget(event.target);
      if (!name) return;
      nativeStopEvent(event);
      selectNativeProxyFromRoutePage(name);
      return;
    }
    if (!isNodeRouteClick(event.target)) return;
    nativeStopEvent(event);
    nativeLog("native.picker.open");
    showNativeProxyPicker().catch((error) => nativeLog("native.picker.error: " + nativeErrorMessage(error)));
  }, true);
}

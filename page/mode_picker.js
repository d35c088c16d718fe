// @ts-check
// The native mode chooser: a sheet of the three routing modes, opened by the
// native grid's mode tile; the stored mode is marked.


import { nativeLog } from "./bridge_runtime.js";
import { nativeI18n, nativeModeLabelKey } from "./localisation.js";
import { changeNativeMode, nativeCanonicalMode, nativeModes } from "./mode_state.js";
import { nativeSettingsCache } from "./page_api.js";
import { nativeElement, nativeElementFromTarget, nativeFontStack, nativeStopEvent } from "./screen_dom.js";
export const nativeModePickerStyle = `
#__nativeModePicker{position:fixed;inset:0;z-index:2147483647;background:rgba(0,0,0,.32);font-family:${nativeFontStack};display:flex;flex-direction:column;justify-content:flex-end}
#__nativeModePicker [data-native-mode-panel]{background:#fff;border-radius:14px 14px 0 0;box-shadow:0 -10px 28px rgba(0,0,0,.18);overflow:hidden}
#__nativeModePicker .native-picker-header{display:flex;align-items:center;gap:8px;padding:14px 18px;border-bottom:1px solid #e7eaf0}
#__nativeModePicker .native-picker-title{flex:1;font-size:17px;font-weight:700;color:#111}
#__nativeModePicker [data-native-mode-close]{font-size:14px;border:0;border-radius:16px;padding:7px 12px;cursor:pointer;font-family:inherit;background:#f1f3f6;color:#333}
#__nativeModePicker [data-native-mode-choice]{display:flex;align-items:center;gap:12px;width:100%;text-align:left;padding:14px 18px;font-size:16px;line-height:1.35;color:#111;border:0;border-bottom:1px solid #eceff3;background:#fff;font-family:inherit;cursor:pointer}
#__nativeModePicker [data-native-mode-choice][aria-checked="true"]{background:#eef3ff;color:#1f4fd8;font-weight:600}
#__nativeModePicker .native-mode-choice-icon{width:28px;height:28px;flex:none;color:currentColor}
#__nativeModePicker .native-mode-choice-check{margin-left:auto;font-size:18px}
`;

// Line drawings of the three modes in a 48-unit square: rule splits the way
// in two, global is a globe, direct is one straight arrow.
export const nativeModeIconPaths = {
  rule: '<path d="M6 24h14l10-12h12M20 24l10 12h12M36 6l6 6-6 6M36 30l6 6-6 6"/>',
  global: '<circle cx="24" cy="24" r="17"/><path d="M7 24h34M24 7c5 5 7 11 7 17s-2 12-7 17c-5-5-7-11-7-17s2-12 7-17z"/>',
  direct: '<path d="M6 24h34M32 15l9 9-9 9"/>',
};

export function nativeModeIconMarkup(mode, size) {
  return '<svg viewBox="0 0 48 48" width="' + size + '" height="' + size + '" fill="none" stroke="currentColor" ' +
    'stroke-width="3.3" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' +
    (nativeModeIconPaths[mode] || nativeModeIconPaths.rule) + "</svg>";
}

export function removeNativeModePicker() {
  const picker = document.getElementById("__nativeModePicker");
  if (picker) picker.remove();
}

export function showNativeModePicker() {
  removeNativeModePicker();
  const current = nativeCanonicalMode(nativeSettingsCache().mode);
  const picker = nativeElement("div", { attributes: { id: "__nativeModePicker" } });
  picker.appendChild(nativeElement("style", { text: nativeModePickerStyle }));
  const panel = nativeElement("div", { attributes: { "data-native-mode-panel": "1" } });
  const header = nativeElement("div", { className: "native-picker-header" });
  header.appendChild(nativeElement("div", { className: "native-picker-title", text: nativeI18n("proxyMode") }));
  header.appendChild(nativeElement("button", { attributes: { type: "button", "data-native-mode-close": "1" }, text: nativeI18n("close") }));
  const list = nativeElement("div", { attributes: { role: "radiogroup", "aria-label": nativeI18n("proxyMode") } });
  for (const mode of nativeModes) {
    const choice = nativeElement("button", {
      attributes: { type: "button", role: "radio", "aria-checked": mode === current ? "true" : "false", "data-native-mode-choice": mode },
    });
    const icon = nativeElement("span", { className: "native-mode-choice-icon" });
    icon.innerHTML = nativeModeIconMarkup(mode, 28); // a fixed drawing, no outside text
    choice.append(icon, nativeElement("span", { text: nativeI18n(nativeModeLabelKey(mode)) }));
    if (mode === current) choice.appendChild(nativeElement("span", { className: "native-mode-choice-check", text: "✓" }));
    list.appendChild(choice);
  }
  panel.append(header, list);
  picker.appendChild(panel);
  picker.addEventListener("click", onNativeModePickerClick, true);
  (document.body || document.documentElement).appendChild(picker);
  return picker;
}

export function onNativeModePickerClick(event) {
  const target = nativeElementFromTarget(event.target);
  if (!target) return;
  nativeStopEvent(event);
  const choice = target.closest("[data-native-mode-choice]");
  if (choice) {
    const mode = choice.getAttribute("data-native-mode-choice");
    removeNativeModePicker();
    if (mode === nativeCanonicalMode(nativeSettingsCache().mode)) return;
    nativeLog("native.settingsGrid.mode: " + mode);
    changeNativeMode(mode, "native.settingsGrid.mode").catch(() => undefined);
    return;
  }
  if (target.closest("[data-native-mode-close]") || !target.closest("[data-native-mode-panel]")) removeNativeModePicker();
}

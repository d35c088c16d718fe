// @ts-check
// The routing mode as the native side stores and applies it: every change,
// whoever asks for it (the native grid, the route page's switch, the
// front-end through window.clash), ends by reading the stored mode back, and
// that mode alone is drawn and told to the front-end.


import { callNative, nativeLog } from "./bridge_runtime.js";
import { mergeNativeSettings, nativeModeFromValue } from "./page_api.js";
import { nativeErrorMessage } from "./screen_dom.js";
import { markNativeMode } from "./switch_sync.js";
export const nativeModes = ["rule", "global", "direct"];

// The canonical mode of a stored or spelled mode; "rule" for anything else.
export function nativeCanonicalMode(value) {
  const mode = nativeModeFromValue(value);
  return nativeModes.includes(mode) ? mode : "rule";
}

// Whether the arguments of a configuration command, as normalizeModeArgs
// leaves them (a mode spelled as text becomes { mode }), ask for a mode.
export function nativeArgsCarryMode(args) {
  const first = args && args.length ? args[0] : undefined;
  return Boolean(first) && typeof first === "object" && nativeModes.includes(first.mode);
}

// Draws mode on the screens and tells the front-end ("lumox-mode-state").
export function showNativeModeState(mode) {
  markNativeMode(mode);
  document.documentElement.setAttribute("data-native-mode", mode);
  window.dispatchEvent(new CustomEvent("lumox-mode-state", { detail: { mode } }));
}

// Reads the stored mode and shows it; resolves with it.
export function refreshNativeModeState() {
  return callNative("getConfig", []).then((config) => {
    const mode = nativeCanonicalMode(config && config.mode);
    showNativeModeState(mode);
    return mode;
  });
}

// Changes the mode natively, then shows the stored mode whatever the answer;
// a refusal is logged under logKey + ".error" and passed on.
export function changeNativeMode(mode, logKey) {
  return callNative("updateConfig", [{ mode }]).then((answer) => {
    mergeNativeSettings(answer);
    return refreshNativeModeState();
  }, (error) => {
    nativeLog(logKey + ".error: " + nativeErrorMessage(error));
    return refreshNativeModeState().catch(() => undefined).then(() => {
      throw error;
    });
  });
}

// Passes a configuration command through; when it asked for a mode, the
// stored mode is read back and shown once it settled.
export function nativeConfigCommandFollowingMode(name, args) {
  const call = callNative(name, args);
  if (!nativeArgsCarryMode(args)) return call;
  const follow = () => refreshNativeModeState().catch((error) => nativeLog("native.mode.refresh.error: " + nativeErrorMessage(error)));
  call.then(follow, follow);
  return call;
}

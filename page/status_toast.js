// @ts-check
// The small status toast at the bottom of the window.

import { nativeElement, nativeFontStack } from "./screen_dom.js";

export const nativeToastStyle = "position:fixed;left:50%;bottom:24px;transform:translateX(-50%);z-index:2147483647;" +
  "max-width:calc(100vw - 48px);padding:10px 16px;border-radius:10px;background:var(--lumox-toast-background,rgba(17,24,39,.94));color:var(--lumox-toast-text,#fff);" +
  "font-size:15px;font-weight:700;line-height:20px;box-shadow:0 10px 30px rgba(0,0,0,.24);pointer-events:none;" +
  "opacity:0;transition:opacity .16s;font-family:" + nativeFontStack + ";box-sizing:border-box;text-align:center";

export function showNativeToast(message) {
  let toast = document.getElementById("__nativeStateToast");
  if (!toast) {
    toast = nativeElement("div", { attributes: { id: "__nativeStateToast", role: "status" }, style: nativeToastStyle });
    (document.body || document.documentElement).appendChild(toast);
  }
  toast.textContent = String(message == null ? "" : message);
  toast.style.opacity = "1";
  clearTimeout(window.__nativeStateToastTimer);
  window.__nativeStateToastTimer = setTimeout(() => {
    toast.style.opacity = "0";
  }, 1700);
}

// A front-end that keeps its own lasting notes of the native side's reports
// (a connection lost for good, a node replaced) marks its root element with
// data-lumox-state-notes; the page script then leaves its toast out.
export function nativeFrontEndShowsStateNotes() {
  return document.documentElement.hasAttribute("data-lumox-state-notes");
}

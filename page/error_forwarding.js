// @ts-check
// Forwards the page's warnings and errors to the native diagnostic log:
// console.warn and console.error (which still reach the page's console),
// uncaught errors and unhandled promise rejections.

import { nativeLog } from "./bridge_runtime.js";

// Text of one console argument: its stack if it has one; JSON for any other
// object, or its String form when JSON fails (a cyclic object); else its
// String form.
export function consoleArgumentText(value) {
  if (value && value.stack) return String(value.stack);
  if (value !== null && typeof value === "object") {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

export function installErrorForwarding() {
  for (const level of ["warn", "error"]) {
    const previous = console[level];
    console[level] = function (...values) {
      try {
        nativeLog("console." + level + ": " + values.map(consoleArgumentText).join(" "));
      } catch {
        // A value with no text form at all (a cyclic object without a
        // prototype) loses the log line, never the page's own console output.
      }
      return previous.apply(console, values);
    };
  }

  window.addEventListener("error", function (event) {
    nativeLog("window.error: " + (event.message || "") + " @ " + (event.filename || "") +
      ":" + (event.lineno || 0) + ":" + (event.colno || 0));
  });

  window.addEventListener("unhandledrejection", function (event) {
    const reason = event.reason;
    nativeLog("unhandledrejection: " + (reason && reason.stack ? reason.stack : String(reason)));
  });
}

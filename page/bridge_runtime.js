// @ts-check
// The page's end of the native bridge: calls to native commands, log lines,
// and the two functions through which native code answers calls.
// The other modules import nativeLog and callNative; the page script's entry
// installs the answer functions first of all.

// Next call id, and the settle functions of every unanswered call by its id.
let seq = 1;
/** @type {Map<string, { resolve: (value: any) => void, reject: (error: Error) => void }>} */
export const pending = new Map();

// The one place that posts to the native side. Where the page's own world
// has the handler (other hosts, test pages) it gets the body directly;
// otherwise the body goes as a "lumox-native-post" event on the document to
// the desktop app's relay, the only script that can reach the handlers.
/**
 * @param {"nativeBridge" | "nativeLog"} handlerName
 * @param {unknown} body
 */
export function postToNative(handlerName, body) {
  const handler = window.webkit?.messageHandlers?.[handlerName];
  if (handler) {
    handler.postMessage(body);
    return;
  }
  const detail = JSON.stringify({ handler: handlerName, body });
  document.dispatchEvent(new CustomEvent("lumox-native-post", { detail }));
}

// Writes one line to the native diagnostic log. Best effort: without a native
// host, or when posting fails, the line is lost.
/** @param {unknown} message */
export function nativeLog(message) {
  try {
    postToNative("nativeLog", { message: String(message) });
  } catch {
    // Logging must never break the caller.
  }
}

// Runs a native command. The promise settles when native code answers with
// the call's id; it rejects at once when the call cannot be posted.
/**
 * @param {string} name the native command
 * @param {ArrayLike<unknown> | null} [args] its arguments (an arguments object too)
 * @returns {Promise<any>} the command's answer
 */
export function callNative(name, args) {
  return new Promise(function (resolve, reject) {
    const id = String(seq);
    seq += 1;
    pending.set(id, { resolve, reject });
    try {
      postToNative("nativeBridge", { id, name, args: args == null ? [] : Array.from(args) });
    } catch (error) {
      pending.delete(id);
      reject(error);
    }
  });
}

// Removes and returns the unanswered call with this id; undefined for late,
// duplicate or foreign answers, which are ignored.
/** @param {string} id */
export function takePendingCall(id) {
  const call = pending.get(id);
  pending.delete(id);
  return call;
}

// The two functions through which native code settles a call: resolve with its
// value, or reject with its message.
export function installNativeBridgeAnswers() {
  window.__nativeBridgeResolve = function (id, value) {
    const call = takePendingCall(id);
    if (call) call.resolve(value);
  };

  window.__nativeBridgeReject = function (id, message) {
    const call = takePendingCall(id);
    if (call) call.reject(new Error(message || "native bridge error"));
  };
}

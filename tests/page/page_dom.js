// Runs the page script (its test bundle, which hands the modules' exports
// over) in a jsdom window with a scripted native host:
// every posted body is recorded, and calls whose command has an answerer are
// answered the way the native side answers (a later evaluation of the
// resolve or reject function).
"use strict";

const { JSDOM, VirtualConsole } = require("jsdom");
const { pageBundles, importFrom } = require("./page_script.js");

// imports: { "api_base.js": ["apiBase", ...], ... }, the modules' exports
// handed to the test as page.imported. answers: { commandName(args, body) -> value, or a promise;
// throwing or rejecting rejects the call }. A command without an answerer
// stays pending. before(window) runs ahead of the page script. With t (the
// test's context) the window is closed when the test ends, pass or fail: its
// timers would keep the test process alive.
function loadInDom({
  t,
  html = "<!doctype html><html><head></head><body></body></html>",
  url = "https://app.test/",
  imports = {},
  answers = {},
  before,
} = {}) {
  // jsdom does not navigate; it reports each attempt (a reload) instead.
  let navigations = 0;
  const virtualConsole = new VirtualConsole();
  virtualConsole.on("jsdomError", (error) => {
    if (/navigation/i.test(String(error && error.message))) navigations += 1;
  });
  const dom = new JSDOM(html, { url, runScripts: "outside-only", pretendToBeVisual: true, virtualConsole });
  const { window } = dom;
  if (t) t.after(() => window.close());
  const posted = { nativeBridge: [], nativeLog: [] };
  const settle = (id, ok, value) => {
    const fn = ok ? window.__nativeBridgeResolve : window.__nativeBridgeReject;
    if (fn) fn(id, value);
  };
  window.webkit = {
    messageHandlers: {
      nativeLog: { postMessage: (body) => posted.nativeLog.push(structuredClone(body)) },
      nativeBridge: {
        postMessage: (body) => {
          const copy = structuredClone(body);
          posted.nativeBridge.push(copy);
          const answer = answers[copy.name];
          if (!answer) return;
          Promise.resolve()
            .then(() => answer(copy.args, copy))
            .then((value) => settle(copy.id, true, value), (error) => settle(copy.id, false, String(error && error.message || error)));
        },
      },
    },
  };
  if (before) before(window);
  window.eval(pageBundles().pageWithModules);
  return {
    window,
    posted,
    imported: importFrom(window.__lumoxPageModules, imports),
    logs: () => posted.nativeLog.map((entry) => entry.message),
    navigations: () => navigations,
    calls: (name) => posted.nativeBridge.filter((call) => call.name === name),
    close: () => window.close(),
  };
}

// Polls until check() gives a truthy value (returned), failing after limitMs.
async function waitFor(check, { limitMs = 5000, what = "condition" } = {}) {
  const until = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

module.exports = { loadInDom, waitFor };

// The desktop figures' probe, put by bench/desktop_figures.mjs at the top of
// the head of a copy of the front-end's index.html, after a line that sets
// `benchRoundTrips`. The app and the bare web view load that same copy, and
// the probe reports on the log channel ("nativeLog": the app's diagnostic log,
// the bare view's standard output), with times taken alike in both:
// - "bench.loaded T": the window's load event, T from Date.now();
// - "bench.painted T": the front-end's first screen rendered, that is its
//   first element present in #app and two animation frames after it;
// - with benchRoundTrips > 0, one getSettings call ("bench.answer JSON", its
//   answer), then that many calls one at a time and as many with 16 in
//   flight ("bench.roundtrips N MS", "bench.roundtrips-pipelined N MS").
/* global benchRoundTrips */
"use strict";
(function () {
  // As the page script posts: to the page world's handler where there is one
  // (the bare view), else through the app's relay.
  function post(handler, body) {
    const direct = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[handler];
    if (direct) {
      direct.postMessage(body);
      return;
    }
    document.dispatchEvent(new CustomEvent("lumox-native-post", { detail: JSON.stringify({ handler, body }) }));
  }
  const report = (message) => post("nativeLog", { message: "bench." + message });

  // Calls with ids of the probe's own; every other answer goes on to the
  // page script's resolve function (in the app).
  const waiting = new Map();
  let nextId = 1;
  function call(name) {
    return new Promise((resolve) => {
      const id = "bench" + nextId++;
      waiting.set(id, resolve);
      post("nativeBridge", { id, name, args: [] });
    });
  }
  function takeOverAnswers() {
    const pageResolve = window.__nativeBridgeResolve;
    window.__nativeBridgeResolve = function (id, value) {
      const settle = waiting.get(id);
      if (!settle) return pageResolve && pageResolve(id, value);
      waiting.delete(id);
      settle(value);
    };
  }

  async function roundTrips(calls) {
    takeOverAnswers();
    report("answer " + JSON.stringify(await call("getSettings")));
    let started = performance.now();
    for (let i = 0; i < calls; i += 1) await call("getSettings");
    report(`roundtrips ${calls} ${Math.round(performance.now() - started)}`);
    started = performance.now();
    let next = 0;
    const lane = async () => {
      while (next < calls) {
        next += 1;
        await call("getSettings");
      }
    };
    await Promise.all(Array.from({ length: 16 }, lane));
    report(`roundtrips-pipelined ${calls} ${Math.round(performance.now() - started)}`);
  }

  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  function firstScreen() {
    return new Promise((resolve) => {
      const present = () => document.getElementById("app")?.firstElementChild;
      const observer = new MutationObserver(() => {
        if (!present()) return;
        observer.disconnect();
        resolve();
      });
      observer.observe(document.documentElement, { childList: true, subtree: true });
    });
  }

  window.addEventListener("load", () => report("loaded " + Date.now()));
  firstScreen()
    .then(frame)
    .then(frame)
    .then(async () => {
      report("painted " + Date.now());
      if (benchRoundTrips > 0) {
        // The front-end's own start-up calls settle first.
        await new Promise((resolve) => setTimeout(resolve, 500));
        await roundTrips(benchRoundTrips);
      }
    });
})();

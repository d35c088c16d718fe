"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { loadPageScript } = require("./page_script.js");

test("each call posts a growing text id, its name and a plain array copy of its arguments", () => {
  const page = loadPageScript();
  const cases = [
    { args: undefined, sent: [] },
    { args: null, sent: [] },
    { args: ["a", 1, { b: [true] }], sent: ["a", 1, { b: [true] }] },
    { args: { 0: "x", 1: "y", length: 2 }, sent: ["x", "y"] },
  ];
  cases.forEach(({ args }, index) => page.imported.callNative("command" + index, args));
  assert.deepEqual(
    page.posted.nativeBridge,
    cases.map(({ sent }, index) => ({ id: String(index + 1), name: "command" + index, args: sent })),
  );
});

test("answers settle the call of their id, in any order, and free it", async () => {
  const page = loadPageScript();
  const { callNative, pending } = page.imported;
  const settled = Promise.allSettled([callNative("a"), callNative("b"), callNative("c")]);
  page.window.__nativeBridgeResolve("2", { ok: true });
  page.window.__nativeBridgeReject("3", "NODE_UNAVAILABLE");
  page.window.__nativeBridgeResolve("1", 7);
  assert.equal(pending.size, 0);
  const [first, second, third] = await settled;
  assert.deepEqual(first, { status: "fulfilled", value: 7 });
  assert.deepEqual(second, { status: "fulfilled", value: { ok: true } });
  assert.equal(third.status, "rejected");
  assert.equal(String(third.reason), "Error: NODE_UNAVAILABLE");
});

test("a rejection without a message gets the default one", async () => {
  for (const message of ["", undefined]) {
    const page = loadPageScript();
    const call = page.imported.callNative("a");
    page.window.__nativeBridgeReject("1", message);
    await assert.rejects(call, (error) => String(error) === "Error: native bridge error");
  }
});

test("late, duplicate and foreign answers change nothing", async () => {
  const page = loadPageScript();
  const { callNative, pending } = page.imported;
  const answered = callNative("a");
  page.window.__nativeBridgeResolve("1", "first");
  const open = callNative("b");
  for (const id of ["1", "3", "toString", "__proto__", "constructor", ""]) {
    page.window.__nativeBridgeResolve(id, "stray");
    page.window.__nativeBridgeReject(id, "stray");
  }
  assert.equal(pending.size, 1);
  page.window.__nativeBridgeResolve("2", "second");
  assert.equal(await answered, "first");
  assert.equal(await open, "second");
});

test("a call that cannot be posted rejects with the posting error and is freed", async () => {
  const boom = new Error("host gone");
  const cases = [
    { page: loadPageScript({ host: false }), fits: (error) => error.name === "ReferenceError" },
    { page: loadPageScript(), breakHost: true, fits: (error) => error === boom },
  ];
  for (const { page, breakHost, fits } of cases) {
    if (breakHost) {
      page.window.webkit.messageHandlers.nativeBridge.postMessage = () => {
        throw boom;
      };
    }
    await assert.rejects(page.imported.callNative("a", [1]), fits);
    assert.equal(page.imported.pending.size, 0);
  }
});

test("without a handler in the page's world, calls and log lines go as JSON text events on the document", () => {
  const dispatched = [];
  class CustomEvent {
    constructor(type, init) {
      this.type = type;
      this.detail = init?.detail;
    }
  }
  const document = { dispatchEvent: (event) => dispatched.push(event) };
  const cases = [
    { name: "no webkit", globals: { document, CustomEvent } },
    { name: "no handlers in this world", globals: { document, CustomEvent, webkit: { messageHandlers: {} } } },
  ];
  for (const { name, globals } of cases) {
    dispatched.length = 0;
    const page = loadPageScript({ host: false, globals });
    page.imported.callNative("getSettings", ["a", { b: 1 }]);
    page.imported.nativeLog("hello");
    assert.deepEqual(
      dispatched.map((event) => [event.type, JSON.parse(event.detail)]),
      [
        ["lumox-native-post", { handler: "nativeBridge", body: { id: "1", name: "getSettings", args: ["a", { b: 1 }] } }],
        ["lumox-native-post", { handler: "nativeLog", body: { message: "hello" } }],
      ],
      name,
    );
    assert.equal(typeof dispatched[0].detail, "string", name);
  }
});

test("nativeLog posts the message as text and swallows posting failures", () => {
  const page = loadPageScript();
  page.imported.nativeLog(42);
  assert.deepEqual(page.posted.nativeLog, [{ message: "42" }]);

  page.window.webkit.messageHandlers.nativeLog.postMessage = () => {
    throw new Error("host gone");
  };
  assert.doesNotThrow(() => page.imported.nativeLog("lost"));
  assert.doesNotThrow(() => loadPageScript({ host: false }).imported.nativeLog("lost"));
});

test("the install guard ends a second run of the script in the same window", async () => {
  const page = loadPageScript();
  const installed = {
    error: page.window.console.error,
    resolve: page.window.__nativeBridgeResolve,
    modules: page.window.__lumoxPageModules,
  };
  const call = page.imported.callNative("a");
  page.run();

  assert.equal(page.window.console.error, installed.error);
  assert.equal(page.window.__nativeBridgeResolve, installed.resolve);
  assert.equal(page.window.__lumoxPageModules, installed.modules);
  page.window.console.error("once");
  assert.deepEqual(page.posted.nativeLog, [{ message: "console.error: once" }]);
  assert.equal(page.consoleCalls.length, 1);
  page.window.__nativeBridgeResolve("1", "kept");
  assert.equal(await call, "kept");
});

test("the first run marks the window; a window marked beforehand gets nothing", () => {
  const page = loadPageScript();
  assert.equal(page.window.__LUMOX_NATIVE_BRIDGE_INSTALLED__, true);
  assert.equal(page.window.__LUMOX_NATIVE__, true);

  const marked = loadPageScript({ globals: { __LUMOX_NATIVE_BRIDGE_INSTALLED__: 1 } });
  assert.equal(marked.window.__LUMOX_NATIVE__, undefined);
  assert.equal(marked.window.__nativeBridgeResolve, undefined);
  assert.equal(marked.window.__lumoxPageModules, undefined);
  marked.window.console.error("untouched");
  assert.deepEqual(marked.posted.nativeLog, []);
});

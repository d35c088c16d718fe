"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { loadPageScript } = require("./page_script.js");

const lastLog = (page) => page.posted.nativeLog.at(-1).message;

test("console.warn and console.error log their arguments as text, then reach the page's console", () => {
  const cyclic = { name: "loop" };
  cyclic.self = cyclic;
  const error = new Error("boom");
  const cases = [
    { level: "warn", values: ["saved", 3, true, null, undefined, Symbol("s")], log: "saved 3 true null undefined Symbol(s)" },
    { level: "error", values: [{ a: 1, list: [1, "x"] }, ["y"]], log: '{"a":1,"list":[1,"x"]} ["y"]' },
    { level: "error", values: [cyclic], log: "[object Object]" },
    { level: "error", values: [error], log: error.stack },
    { level: "warn", values: ["failed:", { stack: "at f" }], log: "failed: at f" },
    { level: "warn", values: [], log: "" },
  ];
  for (const { level, values, log } of cases) {
    const page = loadPageScript();
    page.window.console[level](...values);
    assert.deepEqual(page.posted.nativeLog, [{ message: `console.${level}: ${log}` }]);
    assert.equal(page.consoleCalls.length, 1);
    assert.equal(page.consoleCalls[0].level, level);
    page.consoleCalls[0].values.forEach((value, index) => assert.equal(value, values[index]));
  }
});

test("a console argument with no text form still reaches the page's console", () => {
  const page = loadPageScript();
  const bare = Object.create(null);
  bare.self = bare;
  assert.doesNotThrow(() => page.window.console.error(bare));
  assert.equal(page.consoleCalls[0].values[0], bare);
});

test("window errors log message, file, line and column", () => {
  const cases = [
    {
      event: { message: "ReferenceError: x is not defined", filename: "https://panel.example/app.js", lineno: 3, colno: 14 },
      log: "window.error: ReferenceError: x is not defined @ https://panel.example/app.js:3:14",
    },
    { event: {}, log: "window.error:  @ :0:0" },
  ];
  for (const { event, log } of cases) {
    const page = loadPageScript();
    page.dispatch("error", event);
    assert.equal(lastLog(page), log);
  }
});

test("unhandled rejections log the reason's stack, else its String form", () => {
  const error = new Error("lost");
  const cases = [
    { reason: error, log: error.stack },
    { reason: "timeout", log: "timeout" },
    { reason: { code: 1 }, log: "[object Object]" },
    { reason: undefined, log: "undefined" },
  ];
  for (const { reason, log } of cases) {
    const page = loadPageScript();
    page.dispatch("unhandledrejection", { reason });
    assert.equal(lastLog(page), "unhandledrejection: " + log);
  }
});

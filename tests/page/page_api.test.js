"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { loadInDom, waitFor } = require("./page_dom.js");

const imports = {
  "page_api.js": ["nativeModeFromValue", "normalizeModeArgs"],
};
const plain = (value) => JSON.parse(JSON.stringify(value));

function page(t, { answers = {}, before } = {}) {
  return loadInDom({
    t,
    imports,
    answers: { getSettings: () => ({ mode: "global", tun: false, autoLaunch: false }), ...answers },
    before(window) {
      window.__LUMOX_API_BASE__ = "https://panel.example";
      if (before) before(window);
    },
  });
}

test("mode texts in any language and spelling name one mode, or none", (t) => {
  const { nativeModeFromValue: mode } = page(t).imported;
  const cases = [
    ["Global Mode", "global"], ["globalmode", "global"], ["规则", "rule"], ["直連模式", "direct"], ["RULE", "rule"],
    [" Direct ", "direct"], ["use the rules", "rule"], ["全局 / 规则", ""], ["rule or global", ""], ["fast", ""],
    ["", ""], [null, ""], [0, ""],
  ];
  for (const [value, expected] of cases) assert.equal(mode(value), expected, String(value));
});

test("mode arguments are normalised to { mode } and keep the caller's other fields", (t) => {
  const { normalizeModeArgs: normalize } = page(t).imported;
  const cases = [
    [["Global Mode", "extra"], [{ mode: "global" }]],
    [[{ routing_mode: "规则模式", other: 1 }, 2], [{ routing_mode: "规则模式", other: 1, mode: "rule" }, 2]],
    [[{ routingMode: "Direct" }], [{ routingMode: "Direct", mode: "direct" }]],
    [["rule and global"], ["rule and global"]],
    [[{ other: 1 }], [{ other: 1 }]],
    [[], []],
  ];
  for (const [args, expected] of cases) assert.deepEqual(plain(normalize(args)), expected, JSON.stringify(args));
});

test("window.clash wraps the native commands and comes back after the front-end replaces it", async (t) => {
  const p = page(t, { answers: { updateConfig: () => true, startProxy: () => true, httpRequest: () => ({ status: 200, headers: {} }) } });
  const { window } = p;
  assert.equal(window.clash.__nativeBridgeVersion, 2);
  assert.equal(window.clash.localApiUrl, "http://127.0.0.1:33212");
  assert.equal(await window.clash.updateConfig("Global Mode"), true);
  assert.deepEqual(p.calls("updateConfig")[0].args, [{ mode: "global" }]);
  assert.equal(await window.clash.startProxy(), true);
  assert.ok(p.calls("httpRequest").length === 1, "the clock is checked before connecting");
  await waitFor(() => window.__nativeSettingsCache.mode === "global", { what: "settings merged into the cache" });

  const lumox = window.__lumox;
  window.clash = { own: 1 };
  window.__lumox = { own: 2 };
  await waitFor(() => window.clash.__nativeBridge === true && window.__lumox.getSettings, { limitMs: 1500, what: "the members merged back" });
  assert.equal(window.clash.own, 1);
  assert.equal(window.__lumox.own, 2);
  const restored = window.__lumox.getSettings;
  await new Promise((resolve) => setTimeout(resolve, 1100));
  assert.equal(window.__lumox.getSettings, restored, "an API in place is left alone");
  assert.notEqual(lumox, window.__lumox);
});

test("closeProxy and stopProxy are suppressed inside the stop window only", async (t) => {
  const p = page(t, { answers: { closeProxy: () => true, stopProxy: () => "stopped" } });
  const { window } = p;
  window.__nativeSuppressProxyStopUntil = Date.now() + 800;
  assert.equal(await window.clash.closeProxy(), true);
  assert.equal(await window.clash.stopProxy(), true);
  assert.equal(p.calls("closeProxy").length + p.calls("stopProxy").length, 0);
  assert.ok(p.logs().includes("native.proxyStop.suppressed: closeProxy"));
  window.__nativeSuppressProxyStopUntil = Date.now() - 1;
  assert.equal(await window.clash.stopProxy(), "stopped");
  assert.equal(p.calls("stopProxy").length, 1);
});

test("window.open hands web and mail addresses to the native side, everything else to the web view", (t) => {
  const opened = [];
  const p = page(t, {
    answers: { openExternal: () => true },
    before(window) {
      window.open = (...args) => {
        opened.push(args);
        return "platform window";
      };
    },
  });
  for (const url of ["https://a.example/", "HTTP://b", "mailto:help@example.com", "//c.example/x"]) {
    assert.equal(p.window.open(url, "_blank"), null, url);
  }
  assert.equal(p.window.open("/orders", "_self"), "platform window");
  assert.equal(p.window.open(), "platform window");
  assert.deepEqual(p.calls("openExternal").map((call) => call.args[0]),
    ["https://a.example/", "HTTP://b", "mailto:help@example.com", "//c.example/x"]);
  assert.deepEqual(opened, [["/orders", "_self"], []]);
  assert.ok(p.logs().includes("openExternal: mailto:help@example.com"));
});

test("window.__lumox calls the native settings commands", async (t) => {
  const p = page(t, { answers: { setTun: ([on]) => ({ tun: on }) } });
  assert.equal(plain(await p.window.__lumox.setTun(true)).tun, true);
  assert.deepEqual(p.calls("setTun")[0].args, [true]);
  assert.doesNotThrow(() => p.window.__lumox.focusMainWindow());
});

test("fetch of API and controller addresses goes through the relay; the front-end's files do not", async (t) => {
  const platformCalls = [];
  const requests = [];
  const p = page(t, {
    answers: {
      httpRequest: ([request]) => {
        requests.push(request);
        return { status: 201, statusText: "Created", body: "answer", headers: { "X-Test": "1", "Bad\nName": "v" } };
      },
    },
    before(window) {
      window.Response = Response;
      window.Headers = Headers;
      window.fetch = (input, init) => {
        platformCalls.push([input, init]);
        return Promise.resolve(new Response("file"));
      };
    },
  });
  const { window } = p;
  const response = await window.fetch("/api/v1/user/info", { method: "POST", headers: { Authorization: "A" }, body: "b" });
  assert.equal(response.status, 201);
  assert.equal(response.statusText, "Created");
  assert.equal(await response.text(), "answer");
  assert.equal(response.headers.get("x-test"), "1");
  assert.deepEqual(requests[0], { method: "POST", url: "https://panel.example/api/v1/user/info", headers: { Authorization: "A" }, body: "b" });

  const request = new Request("http://127.0.0.1:33212/proxies/SELECT", { method: "PUT", headers: { "X-R": "r" } });
  await window.fetch(request);
  assert.equal(requests[1].url, "http://127.0.0.1:33212/proxies/Lumox");
  assert.equal(requests[1].method, "PUT");
  assert.equal(requests[1].headers["x-r"], "r");

  await window.fetch(new window.URL("https://elsewhere.example/api/v1/user/plan"));
  assert.equal(requests[2].url, "https://panel.example/api/v1/user/plan");
  assert.equal(requests[2].method, "GET");

  await window.fetch("index.css");
  await window.fetch("lumoxnative://app/a.js", { cache: "no-store" });
  assert.deepEqual(platformCalls.map(([input]) => input), ["index.css", "lumoxnative://app/a.js"]);
  assert.equal(requests.length, 3);
  assert.ok(p.logs().includes("fetch.native: https://panel.example/api/v1/user/info"));
});

test("a relayed 204 answer becomes an empty response; a failed relay call rejects the fetch", async (t) => {
  let fail = false;
  const p = page(t, {
    answers: {
      httpRequest: () => {
        if (fail) throw new Error("bad URL");
        return { status: 204, body: "", headers: {} };
      },
    },
    before(window) {
      window.Response = Response;
      window.Headers = Headers;
      window.fetch = () => Promise.reject(new Error("not relayed"));
    },
  });
  const empty = await p.window.fetch("/api/v1/x");
  assert.equal(empty.status, 204);
  assert.equal(await empty.text(), "");
  fail = true;
  await assert.rejects(p.window.fetch("/api/v1/x"), /bad URL/);
});

test("XMLHttpRequest through the relay: state, headers and events in order", async (t) => {
  const p = page(t, {
    answers: {
      httpRequest: ([request]) => (request.url.endsWith("/fail") ? Promise.reject(new Error("down"))
        : { status: 200, body: '{"ok":1}', headers: { "Content-Type": "application/json", "X-A": "a" } }),
    },
  });
  const { window } = p;
  const events = [];
  const xhr = new window.XMLHttpRequest();
  assert.equal(xhr.readyState, 0);
  xhr.addEventListener("load", function () {
    events.push("listener:load:" + (this === xhr));
  });
  xhr.onreadystatechange = () => events.push("onreadystatechange:" + xhr.readyState);
  xhr.onload = () => events.push("onload");
  xhr.onloadend = () => events.push("onloadend");
  xhr.open("GET", "/api/v1/user/info");
  xhr.setRequestHeader("Authorization", "A");
  xhr.setRequestHeader("Authorization", "B");
  xhr.send();
  await waitFor(() => events.includes("onloadend"), { what: "loadend" });
  assert.deepEqual(events, ["onreadystatechange:1", "onreadystatechange:4", "onload", "listener:load:true", "onloadend"]);
  assert.equal(xhr.status, 200);
  assert.equal(xhr.responseText, '{"ok":1}');
  assert.equal(xhr.response, '{"ok":1}');
  assert.equal(xhr.responseURL, "https://panel.example/api/v1/user/info");
  assert.equal(xhr.getResponseHeader("content-type"), "application/json");
  assert.equal(xhr.getResponseHeader("missing"), null);
  assert.equal(xhr.getAllResponseHeaders(), "Content-Type: application/json\r\nX-A: a");
  assert.deepEqual(p.calls("httpRequest")[0].args[0].headers, { Authorization: "B" });
  assert.equal(xhr.DONE, 4);
  assert.equal(window.XMLHttpRequest.OPENED, 1);
  assert.ok(xhr instanceof window.XMLHttpRequest);

  const failing = new window.XMLHttpRequest();
  const failed = [];
  failing.onerror = () => failed.push("error");
  failing.addEventListener("loadend", () => failed.push("loadend"));
  failing.open("POST", "/api/v1/fail");
  failing.send("x");
  await waitFor(() => failed.length === 2, { what: "error events" });
  assert.deepEqual(failed, ["error", "loadend"]);
  assert.equal(failing.readyState, 4);
  assert.equal(failing.status, 0);
});

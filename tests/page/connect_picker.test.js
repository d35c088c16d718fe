"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { loadScreen } = require("./screens_dom.js");
const { waitFor } = require("./page_dom.js");

const imports = {
  "connect_buttons.js": ["nativeConnectClickAction", "installNativeConnectClickSync"],
  "proxy_picker.js": ["showNativeProxyPicker", "renderNativeProxyPicker"],
};

test("connect buttons are classified by their exact text, element and size", () => {
  const buttons = [
    { html: '<button data-box="0,0,200,48">Connect</button>', action: "start" },
    { html: '<button data-box="0,0,200,48"> 断开 连接 </button>', action: "stop" },
    { html: '<a data-box="0,0,200,48">DISCONNECT</a>', action: "stop" },
    { html: '<div role="button" data-box="0,0,200,48"><span id="t">연결</span></div>', action: "start" },
    { html: '<div data-native-connect-action data-box="0,0,90,34">接続</div>', action: "start" },
    { html: '<button data-box="0,0,60,48">stop</button>', action: "" },
    { html: '<button data-box="0,0,200,30">Connect</button>', action: "" },
    { html: '<button data-box="0,0,200,140">Connect</button>', action: "" },
    { html: '<button data-box="0,0,200,48">Connect now</button>', action: "" },
    { html: '<div data-box="0,0,200,48">Connect</div>', action: "" },
    { html: '<div id="__nativeSettingsGrid"><button data-box="0,0,200,48">Connect</button></div>', action: "" },
  ];
  for (const { html, action } of buttons) {
    const page = loadScreen({ imports, body: html });
    const target = page.window.document.querySelector("#t") || page.window.document.body.querySelector("button,a,div");
    const deepest = target.querySelector("button") || target;
    assert.equal(page.imported.nativeConnectClickAction(deepest.firstChild), action, html);
  }
});

function connectPage(answer) {
  const page = loadScreen({
    imports, storage: { umi_locale: "en" }, body: '<button id="go" data-box="0,0,200,48">Connect</button>',
    answers: { startProxy: answer, closeProxy: () => true },
  });
  page.imported.installNativeConnectClickSync();
  let frontEndClicks = 0;
  page.window.document.getElementById("go").addEventListener("click", () => { frontEndClicks += 1; });
  return { page, toast: () => page.window.document.getElementById("__nativeStateToast"), frontEndClicks: () => frontEndClicks };
}

test("a connect click runs one native call, toasts the outcome and keeps the state", async () => {
  const { page, toast, frontEndClicks } = connectPage(() => true);
  const button = page.window.document.getElementById("go");
  button.click();
  button.click();
  await waitFor(() => toast() && toast().textContent === "Connected", { what: "the connected toast" });
  assert.equal(page.calls("startProxy").length, 1);
  assert.equal(page.window.__nativeSettingsCache.proxyEnabled, true);
  button.click();
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.equal(page.calls("startProxy").length, 1, "connect while connected is swallowed");
  assert.equal(frontEndClicks(), 0);
  assert.ok(page.logs().includes("native.connect.click: start"));
});

test("failed connects toast the localised node text or the native message", async () => {
  for (const [message, shown] of [["NODE_UNAVAILABLE", "This node is unavailable. Choose another line."], ["mihomo start timeout", "mihomo start timeout"]] ) {
    const { page, toast } = connectPage(() => { throw new Error(message); });
    page.window.document.getElementById("go").click();
    await waitFor(() => toast() && toast().textContent === shown, { what: shown });
    assert.notEqual(page.window.__nativeSettingsCache.proxyEnabled, true);
    assert.equal(page.window.__nativeConnectBusy, false);
  }
});

test("a connect that fails at the node tells the front-end, so it may offer another; other failures do not", async () => {
  for (const [message, reasons] of [["NODE_UNAVAILABLE", ["node-unavailable"]], ["mihomo start timeout", []]]) {
    const { page, toast } = connectPage(() => { throw new Error(message); });
    const reported = [];
    page.window.addEventListener("lumox-proxy-state", (event) => reported.push([event.detail.proxyEnabled, event.detail.reason]));
    page.window.document.getElementById("go").click();
    await waitFor(() => toast() && toast().textContent !== "", { what: message });
    assert.deepEqual(reported, reasons.map((reason) => [false, reason]), message);
  }
});

test("a connect or disconnect the front-end asks for itself is followed by the connect buttons", async () => {
  const page = loadScreen({
    imports, storage: { umi_locale: "en" }, body: '<button id="go" data-box="0,0,200,48">Connect</button>',
    // The clock check before a connect: an answer without a Date header.
    answers: { startProxy: () => true, closeProxy: () => true, httpRequest: () => ({ status: 200, headers: {}, body: "" }) },
  });
  page.imported.installNativeConnectClickSync();
  let frontEndClicks = 0;
  page.window.document.getElementById("go").addEventListener("click", () => { frontEndClicks += 1; });
  await page.window.clash.startProxy();
  assert.equal(page.window.__nativeSettingsCache.proxyEnabled, true);
  assert.equal(page.window.document.documentElement.getAttribute("data-native-proxy-enabled"), "1");
  // The button now reads as a disconnect to the user; a tap on it disconnects.
  const button = page.window.document.getElementById("go");
  button.textContent = "Disconnect";
  button.click();
  await waitFor(() => page.calls("closeProxy").length === 1, { what: "closeProxy" });
  await waitFor(() => page.window.__nativeSettingsCache.proxyEnabled === false, { what: "the state off" });
  await page.window.clash.closeProxy();
  assert.equal(page.window.document.documentElement.getAttribute("data-native-proxy-enabled"), "0");
  assert.equal(frontEndClicks, 0);
});

test("the native side's lost-core report clears the state and toasts in the page's language", async () => {
  const cases = [
    { language: "en", detail: { proxyEnabled: false, reason: "core-stopped" }, text: "Connection lost", enabled: false },
    { language: "zh-CN", detail: { proxyEnabled: false, reason: "core-stopped" }, text: "连接已断开", enabled: false },
    { language: "ja", detail: { proxyEnabled: true, reason: "core-restarted" }, text: "再接続しました", enabled: true },
  ];
  for (const { language, detail, text, enabled } of cases) {
    const page = loadScreen({ imports, storage: { umi_locale: language }, globals: { __nativeSettingsCache: { proxyEnabled: !enabled } } });
    page.imported.installNativeConnectClickSync();
    page.window.eval(`window.dispatchEvent(new CustomEvent("lumox-proxy-state",{detail:${JSON.stringify(detail)}}))`);
    assert.equal(page.window.__nativeSettingsCache.proxyEnabled, enabled);
    assert.equal(page.window.document.getElementById("__nativeStateToast").textContent, text);
    assert.equal(page.window.document.documentElement.getAttribute("data-native-proxy-enabled"), enabled ? "1" : "0");
  }
});

test("the picker lists visible names as text, marks the remembered one, and selects one node once", async () => {
  const evil = '<img src=x onerror="window.__ran=1">';
  const page = loadScreen({
    imports, storage: { umi_locale: "en" }, globals: { __nativeLastSelectedProxy: "JP" },
    answers: { getServers: () => ({ Lumox: { type: "Selector", all: ["自动选择", evil, "JP", "剩余流量：1G"], now: "JP" } }), setProxy: () => true },
  });
  const { document } = page.window;
  await page.imported.showNativeProxyPicker();
  await page.imported.showNativeProxyPicker();
  assert.equal(document.querySelectorAll("#__nativeProxyPicker").length, 1);
  const rows = [...document.querySelectorAll("[data-native-proxy-name]")];
  assert.deepEqual(rows.map((row) => row.textContent), [evil, "JP"]);
  assert.equal(rows[0].getAttribute("data-native-proxy-name"), evil);
  assert.deepEqual(rows.map((row) => row.className), ["", "is-current"]);
  assert.equal(document.querySelectorAll("#__nativeProxyPicker img").length, 0);
  assert.equal(page.window.__ran, undefined);
  rows[0].click();
  rows[0].click();
  assert.equal(document.getElementById("__nativeProxyPicker"), null);
  await waitFor(() => page.calls("setProxy").length === 1, { what: "setProxy" });
  assert.deepEqual(page.calls("setProxy")[0].args, [{ group: "Lumox", name: evil }]);
  assert.equal(page.window.localStorage.getItem("__nativeLastSelectedProxy"), evil);
});

test("the picker selects in the main group the node list came from", async () => {
  const cases = [
    {
      what: "a panel named after its site",
      servers: {
        GLOBAL: { type: "Selector", all: ["DIRECT", "XBoard", "HK"], now: "DIRECT" },
        XBoard: { type: "Selector", all: ["HK", "JP"], now: "HK" },
      },
      group: "XBoard",
    },
    { what: "the service's own group", servers: { Lumox: { type: "Selector", all: ["HK", "JP"], now: "HK" } }, group: "Lumox" },
    // No main group by name: "SELECT", which the native side resolves on the core's own map.
    { what: "only another selector", servers: { Video: { type: "Selector", all: ["HK", "JP"], now: "HK" } }, group: "SELECT" },
  ];
  for (const { what, servers, group } of cases) {
    const page = loadScreen({ imports, storage: { umi_locale: "en" }, answers: { getServers: () => servers, setProxy: () => true } });
    await page.imported.showNativeProxyPicker();
    const row = [...page.window.document.querySelectorAll("[data-native-proxy-name]")].find((item) => item.textContent === "JP");
    row.click();
    await waitFor(() => page.calls("setProxy").length === 1, { what: "setProxy" });
    assert.deepEqual(page.calls("setProxy")[0].args, [{ group, name: "JP" }], what);
  }
});

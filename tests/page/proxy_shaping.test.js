"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { loadScreen } = require("./screens_dom.js");

const imports = {
  "proxy_display.js": [
    "shouldHideProxyChoice", "normalizeMihomoProxiesForClient", "applyRememberedSelectedProxy",
    "applySelectedProxyToConfig", "rememberSelectedProxyFromArgs", "rememberCurrentProxyFromServers",
    "currentProxyFromServers", "textLooksLikeProxyName", "patchDisplayedProxyName",
  ],
};

// Plain copies: values made inside the page's window compare by shape.
const plain = (value) => JSON.parse(JSON.stringify(value));

test("notices, automatic choice, fallback and the built-in outbounds are hidden choices", () => {
  const { imported } = loadScreen({ imports, storage: { umi_locale: "en" } });
  const hidden = ["自动选择", " Auto  Select ", "automatic", "故障转移", "Fallback", "DIRECT", "REJECT", "剩余流量：12 GB",
    "距离下次重置剩余：3 天", "套餐到期：2027-01-01", "remaining traffic 1G", "Expires 2027", "reset in 3 days"];
  const shown = ["🇭🇰 香港 01", "fallback node", "Direct HK", "自动", "", "US Reset-free"];
  for (const name of hidden) assert.equal(imported.shouldHideProxyChoice(name), true, name);
  for (const name of shown) assert.equal(imported.shouldHideProxyChoice(name), false, name);
});

test("a map without SELECT gains a copy of its first usable selector; hidden entries and members go", () => {
  const page = loadScreen({ imports });
  const { normalizeMihomoProxiesForClient: normalize } = page.imported;
  const cases = [
    {
      what: "only selector is the rocket group",
      map: { "🚀 节点选择": { name: "🚀 节点选择", type: "Selector", all: ["自动选择", "HK 01", "JP 02"], now: "自动选择" }, "HK 01": { type: "Vmess" } },
      alias: "🚀 节点选择",
      select: { name: "SELECT", type: "Selector", all: ["HK 01", "JP 02"], now: "HK 01" },
    },
    {
      what: "preferred group before an earlier selector",
      map: { First: { type: "selector", all: ["A"], now: "A" }, Lumox: { type: "Selector", all: ["B"], now: "B" } },
      alias: "Lumox",
      select: { name: "SELECT", type: "Selector", all: ["B"], now: "B" },
    },
    {
      what: "Proxy before GLOBAL, wherever GLOBAL stands",
      map: { GLOBAL: { type: "Selector", all: ["Proxy", "A"], now: "A" }, Proxy: { type: "Selector", all: ["A"], now: "A" } },
      alias: "Proxy",
      select: { name: "SELECT", type: "Selector", all: ["A"], now: "A" },
    },
    {
      // A panel named after its site: GLOBAL lists the subscription's groups in their order.
      what: "the first selector GLOBAL lists, before GLOBAL and an earlier selector",
      map: {
        Early: { type: "Selector", all: ["A"], now: "A" },
        GLOBAL: { type: "Selector", all: ["DIRECT", "自动选择", "XBoard", "Early", "HK"], now: "DIRECT" },
        XBoard: { type: "Selector", all: ["自动选择", "HK"], now: "HK" },
        自动选择: { type: "URLTest", all: ["HK"], now: "HK" },
      },
      alias: "XBoard",
      select: { name: "SELECT", type: "Selector", all: ["HK"], now: "HK" },
    },
    {
      what: "a selector emptied by the filter is skipped",
      map: { Lumox: { type: "Selector", all: ["剩余流量：1G"], now: "" }, Other: { type: "Selector", all: ["C"], now: "C" } },
      alias: "Other",
      select: { name: "SELECT", type: "Selector", all: ["C"], now: "C" },
    },
  ];
  for (const { what, map, alias, select } of cases) {
    const result = plain(normalize(map));
    assert.deepEqual(result.SELECT, select, what);
    assert.ok(page.logs().includes("native.proxy.alias: SELECT->" + alias), what);
    assert.equal(Object.keys(result).some((key) => key.startsWith("剩余")), false);
  }
  const existing = { SELECT: { type: "Selector", all: ["X"], now: "X" }, Lumox: { type: "Selector", all: ["Y"] } };
  assert.deepEqual(plain(normalize(existing)), existing);
  assert.equal(page.logs().filter((line) => line.startsWith("native.proxy.alias")).length, cases.length);
  for (const value of [null, "text", 5]) assert.equal(normalize(value), value);
});

test("the remembered node is applied to every group that holds it, unless it is now hidden", () => {
  const servers = () => ({
    Lumox: { type: "Selector", all: ["HK", "JP"], now: "HK" },
    Video: { type: "Selector", all: ["JP", "US"], now: "US" },
    Other: { type: "Selector", all: ["US"], now: "US" },
  });
  const chosen = loadScreen({ imports, storage: { __nativeLastSelectedProxy: "JP" } });
  const shaped = plain(chosen.imported.applyRememberedSelectedProxy(servers()));
  assert.deepEqual([shaped.Lumox.now, shaped.Video.now, shaped.Other.now], ["JP", "JP", "US"]);
  assert.deepEqual(plain(chosen.imported.applySelectedProxyToConfig({ port: 1 })), {
    port: 1, nodeName: "JP", proxyName: "JP", currentProxyName: "JP", selectedProxy: "JP", currentNode: "JP", node: "JP",
  });

  const notice = loadScreen({ imports, storage: { __nativeLastSelectedProxy: "剩余流量：3G" } });
  assert.deepEqual(plain(notice.imported.applyRememberedSelectedProxy(servers())), servers());
  assert.deepEqual(plain(notice.imported.applySelectedProxyToConfig(null)), {});
});

test("the chosen node name is found in every argument form setProxy and writeConfig take", () => {
  const cases = [
    { args: ["Lumox", "HK 01"], name: "HK 01" },
    { args: ["JP 02"], name: "JP 02" },
    { args: ["https://panel.example/sub"], name: null },
    { args: [{ group: "Lumox", name: "US 03" }], name: "US 03" },
    { args: [{ proxy_name: "SG 04" }], name: "SG 04" },
    { args: [{ name: "", selected: "KR 05" }], name: "KR 05" },
    { args: [{ mode: "rule" }], name: null },
    { args: [], name: null },
  ];
  for (const { args, name } of cases) {
    const page = loadScreen({ imports });
    page.imported.rememberSelectedProxyFromArgs(args);
    assert.equal(page.window.__nativeLastSelectedProxy ?? null, name, JSON.stringify(args));
    assert.equal(page.window.localStorage.getItem("__nativeLastSelectedProxy"), name);
  }
});

test("the node list comes from the preferred group; the current node skips the automatic choice", () => {
  const page = loadScreen({ imports });
  const servers = {
    Streaming: { type: "Selector", all: ["US"], now: "US" },
    Lumox: { type: "Selector", all: ["自动选择", "HK", "套餐到期：x", "JP"], now: "自动选择" },
  };
  page.imported.rememberCurrentProxyFromServers(servers);
  assert.deepEqual(plain(page.window.__nativeKnownProxyNames), ["HK", "JP"]);
  assert.equal(page.window.__nativeLastSelectedProxy, "US");
});

test("a site-named main group gives the current node and the node list, not GLOBAL", () => {
  const page = loadScreen({ imports });
  const servers = {
    GLOBAL: { type: "Selector", all: ["DIRECT", "XBoard", "HK", "JP"], now: "XBoard" },
    XBoard: { type: "Selector", all: ["自动选择", "HK", "JP"], now: "JP" },
  };
  assert.equal(page.imported.currentProxyFromServers(servers), "JP");
  page.imported.rememberCurrentProxyFromServers(servers);
  assert.deepEqual(plain(page.window.__nativeKnownProxyNames), ["HK", "JP"]);
});

test("the node name replaces the automatic-choice texts and the node-line card's node text", () => {
  const body = `
    <div id="card"><span>Node Line</span><span>  Auto Select  </span></div>
    <div id="route"><span>Node Line</span><div><span>🇯🇵 日本 02</span></div></div>
    <div id="other"><span>Remaining</span><span>12 GB</span></div>
    <div id="__nativeTicketPage"><p>Auto</p></div>`;
  const page = loadScreen({ imports, body, storage: { umi_locale: "en" } });
  page.imported.patchDisplayedProxyName("🇭🇰 香港 01");
  const text = (selector) => page.window.document.querySelector(selector).textContent;
  assert.equal(text("#card"), "Node Line  🇭🇰 香港 01  ");
  assert.equal(text("#route"), "Node Line🇭🇰 香港 01");
  assert.equal(text("#other"), "Remaining12 GB");
  assert.equal(text("#__nativeTicketPage"), "Auto", "the page script's own screens keep their texts");
  page.imported.patchDisplayedProxyName("自动选择");
  assert.equal(text("#card"), "Node Line  🇭🇰 香港 01  ", "a hidden name is never written");
});

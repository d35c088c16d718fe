"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { loadScreen } = require("./screens_dom.js");

const imports = {
  "settings_grid.js": ["findNativeOriginalSettingsGrid", "installNativeSettingsGrid", "renderNativeSettingsGrid"],
  "settings_tiles.js": ["nativeTileTextLooksSingle", "findNativeGridCell"],
  "switch_sync.js": ["markNativeTun"],
};

// A front-end grid of three columns: each tile "width,height" (default equal tiles).
function gridHtml(labels, { sizes = [] } = {}) {
  const tiles = labels.map((label, index) => {
    const [width, height] = (sizes[index] || "120,96").split(",").map(Number);
    const left = (index % 3) * 120;
    const top = 300 + Math.floor(index / 3) * 96;
    return `<div class="tile" data-box="${left},${top},${width},${height}"><i class="icon" data-box="${left + 42},${top + 14},36,36">★</i>` +
      `<span data-box="${left + 10},${top + 60},100,20">${label}</span></div>`;
  }).join("");
  return `<main><section id="grid" data-box="0,300,360,288">${tiles}</section></main>`;
}

const zhTiles = ["我的账号", "我的订单", "规则模式", "开机启动", "HTTP:33210", "SOCKS:33211", "退出登录"];
const enTiles = ["My Account", "My Orders", "Rule Mode", "Start at Login", "HTTP:33210", "SOCKS:33211", "Log Out"];

test("a grid of equal tiles that scores at least 4 is found, in every language", () => {
  const cases = [
    { what: "the whole zh grid", labels: zhTiles, language: "zh", found: true },
    { what: "the whole en grid", labels: enTiles, language: "en", found: true },
    { what: "ja grid", labels: ["マイアカウント", "注文", "ルールモード", "ログイン時に起動", "HTTP:33210", "ログアウト"], language: "ja", found: true },
    { what: "ko grid", labels: ["내 계정", "내 주문", "규칙 모드", "로그인 시 시작", "HTTP:33210", "로그아웃"], language: "ko", found: true },
    { what: "no logout, no SOCKS: account, order, startup, HTTP", labels: ["我的账号", "我的订单", "开机启动", "HTTP:33210"], language: "zh", found: true },
    { what: "account and order alone", labels: ["我的账号", "我的订单", "帮助"], language: "zh", found: false },
    { what: "tiles not equal in width", labels: zhTiles, sizes: ["120,96", "60,96", "200,96", "80,96", "250,96", "45,96", "300,96"], language: "zh", found: false },
    { what: "tiles too short", labels: zhTiles, sizes: zhTiles.map(() => "120,50"), language: "zh", found: false },
  ];
  for (const { what, labels, sizes, language, found } of cases) {
    const page = loadScreen({ imports, body: gridHtml(labels, { sizes }), storage: { umi_locale: language } });
    const grid = page.imported.findNativeOriginalSettingsGrid();
    assert.equal(grid ? grid.id : null, found ? "grid" : null, what);
  }
});

test("a tile's text is single when no other tile's label occurs in it", () => {
  const page = loadScreen({ imports, storage: { umi_locale: "en" } });
  const cases = [
    { text: "My Account", label: "My Account", single: true },
    { text: "TUN Mode", label: "TUN Mode", single: true },
    { text: "Rule Mode", label: "Global Mode", single: true },
    { text: "My Account My Orders", label: "My Account", single: false },
    { text: "我的账号 HTTP:33210", label: "我的账号", single: false },
    { text: "Start at Login Terminal Proxy", label: "Start at Login", single: false },
  ];
  for (const { text, label, single } of cases) assert.equal(page.imported.nativeTileTextLooksSingle(text, label), single, text);
});

test("installing hides the front-end grid and puts nine native tiles before it, once", () => {
  const page = loadScreen({ imports, body: gridHtml(zhTiles), storage: { umi_locale: "zh" },
    globals: { __nativeSettingsCache: { mode: "global", autoLaunch: true, tun: false } } });
  const { document } = page.window;
  assert.equal(page.imported.installNativeSettingsGrid(), true);
  assert.equal(page.imported.installNativeSettingsGrid(), true);
  const grid = document.getElementById("__nativeSettingsGrid");
  const original = document.getElementById("grid");
  assert.equal(grid.nextElementSibling, original);
  assert.equal(original.getAttribute("data-native-original-settings-grid"), "1");
  assert.equal(original.style.left, "-10000px");
  assert.equal(original.style.pointerEvents, "none");
  assert.equal(grid.getAttribute("data-native-settings-state"), "zh|global|launch1|tun0");
  const buttons = [...grid.querySelectorAll("[data-native-settings-action]")];
  assert.deepEqual(buttons.map((button) => [button.getAttribute("data-native-settings-action"), button.textContent.trim()]), [
    ["account", "★我的账号"], ["order", "★我的订单"], ["ticket", "工单系统"], ["mode", "全局模式"], ["startup", "开机启动"],
    ["tun", "TUN模式"], ["noop", "★HTTP:33210"], ["noop", "★SOCKS:33211"], ["logout", "★退出登录"],
  ]);
  assert.equal(grid.querySelector('[data-native-icon-slot="account"] .native-cloned-icon').textContent, "★");
  // Start at login and TUN are switches; the mode tile draws the stored mode of three.
  assert.deepEqual([...grid.querySelectorAll(".native-settings-switch")].map((track) => track.classList.contains("is-on")), [true, false]);
  assert.equal(grid.querySelector('[data-native-settings-action="mode"] [data-native-mode-icon]').getAttribute("data-native-mode-icon"), "global");
  assert.equal(page.window.__nativeSettingsCellHeight, 96);
  assert.equal(page.logs().filter((line) => line === "native.settingsGrid.installed").length, 1);

  page.imported.markNativeTun(true);
  const rebuilt = document.getElementById("__nativeSettingsGrid");
  assert.notEqual(rebuilt, grid, "a new state rebuilds the grid");
  assert.equal(rebuilt.getAttribute("data-native-settings-state"), "zh|global|launch1|tun1");
  assert.equal(rebuilt.querySelector('[data-native-icon-slot="order"] .native-cloned-icon').textContent, "★", "icons survive the rebuild");
  page.imported.renderNativeSettingsGrid();
  assert.equal(document.getElementById("__nativeSettingsGrid"), rebuilt, "an unchanged state keeps the grid");
});

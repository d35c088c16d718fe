"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { loadInDom } = require("./page_dom.js");

const imports = {
  "localisation.js": [
    "nativeLocaleCode", "resetNativeLocaleCache", "nativeI18n", "nativeLabelAliases", "nativeAliasesForLabel",
    "nativeTextEqualsAlias", "nativeTextHasAlias", "nativeModeLabelKey", "nativeModeLabelRegex", "nativeCompactText",
  ],
  "localisation_tables.js": ["nativeTextTable"],
};

function page(t, { storage = {}, globals = {}, lang, body = "", language } = {}) {
  const html = `<!doctype html><html${lang ? ` lang="${lang}"` : ""}><body>${body}</body></html>`;
  return loadInDom({
    t,
    html,
    imports,
    before(window) {
      for (const [key, value] of Object.entries(storage)) window.localStorage.setItem(key, value);
      Object.assign(window, globals);
      if (language !== undefined) Object.defineProperty(window.navigator, "language", { value: language });
    },
  });
}

test("the language comes from the first candidate that names one", (t) => {
  const cases = [
    { storage: { umi_locale: "zh-TW" }, code: "zhHant" },
    { storage: { umi_locale: "en-US" }, code: "en" },
    { storage: { umi_locale: "fr-FR", locale: "ja-JP" }, code: "ja" },
    { storage: { lang: "ko_KR" }, code: "ko" },
    { storage: { language: "zh-CN" }, code: "zh" },
    { storage: { umi_locale: "zh-Hant-HK" }, code: "zhHant" },
    { storage: { umi_locale: "English" }, code: "en" },
    { storage: { umi_locale: "日本語" }, code: "ja" },
    { globals: { __nativeLanguage: "ko", __LUMOX_LANG__: "en" }, storage: { umi_locale: "ja" }, code: "ko" },
    { globals: { __LUMOX_LANG__: "繁體中文" }, storage: { umi_locale: "en" }, code: "zhHant" },
    { storage: { umi_locale: "de" }, lang: "ja", code: "ja" },
    { lang: "fr", language: "ko-KR", code: "ko" },
    { language: "en-GB", body: "我的帳號", code: "en" },
  ];
  for (const { code, ...setup } of cases) {
    const p = page(t, { language: "fr-FR", ...setup });
    assert.equal(p.imported.nativeLocaleCode(), code, JSON.stringify(setup));

  }
});

test("without any hint the body's labels decide, else simplified Chinese", (t) => {
  const cases = [
    { body: "<div>My  Account</div>", code: "en" },
    { body: "<span>start at LOGIN</span>", code: "en" },
    { body: "<p>我的 帳號</p>", code: "zhHant" },
    { body: "<p>ルール モード</p>", code: "ja" },
    { body: "<p>로그인 시 시작</p>", code: "ko" },
    { body: "<p>我的账号</p>", code: "zh" },
    { body: "", code: "zh" },
  ];
  for (const { body, code } of cases) {
    const p = page(t, { body, language: "" });
    assert.equal(p.imported.nativeLocaleCode(), code, body);

  }
});

test("a determined language is reused until the cache is reset or expires", (t) => {
  const p = page(t, { storage: { umi_locale: "en" } });
  assert.equal(p.imported.nativeLocaleCode(), "en");
  p.window.__nativeLanguage = "ja";
  assert.equal(p.imported.nativeLocaleCode(), "en");
  p.imported.resetNativeLocaleCache();
  assert.equal(p.imported.nativeLocaleCode(), "ja");
  p.window.__nativeLanguage = "ko";
  p.window.__nativeLocaleCacheAt = Date.now() - 1300;
  assert.equal(p.imported.nativeLocaleCode(), "ko");
  assert.equal(p.window.__nativeLocaleCache, "ko");
  // Writing a language key (the front-end's language switch) resets the cache.
  p.window.__nativeLanguage = "";
  p.window.localStorage.setItem("umi_locale", "zh-TW");
  assert.equal(p.imported.nativeLocaleCode(), "zhHant");
});

test("the text table has 53 keys with a text in every language; lookups fall back", (t) => {
  const p = page(t, { storage: { umi_locale: "ja" } });
  const table = p.imported.nativeTextTable;
  assert.equal(Object.keys(table).length, 53);
  for (const [key, texts] of Object.entries(table)) {
    assert.deepEqual([...Object.keys(texts)], ["zh", "zhHant", "en", "ja", "ko"], key);
    assert.ok(Object.values(texts).every((text) => typeof text === "string" && text !== ""), key);
  }
  assert.equal(p.imported.nativeI18n("nodeUnavailable"), "このノードは利用できません。別の回線を選択してください。");
  assert.equal(p.imported.nativeI18n("closeConfirm"), "このチケットを閉じますか？");
  for (const key of ["noSuchKey", "constructor", "__proto__"]) assert.equal(p.imported.nativeI18n(key), key);
});

test("labels match aliases compacted and ignoring case; a label stands for its key", (t) => {
  const p = page(t);
  const { nativeTextEqualsAlias: equals, nativeTextHasAlias: has } = p.imported;
  const cases = [
    [equals, "我的 帳號", "account", true],
    [equals, "LOG OUT", "logout", true],
    [equals, "logout", "Log Out", true],
    [equals, "开机启动", "Start at Login", false],
    [equals, "开机启动", "Start at login", true],
    [equals, "HTTP:33210", "HTTP:33210", true],
    [equals, "HTTP: 33211", "HTTP:33210", false],
    [equals, "My Account page", "account", false],
    [equals, "", "account", false],
    [has, "Choose Server", "nodeRoute", true],
    [has, "Rules of the road", "ruleMode", true],
    [has, "Settings", "ruleMode", false],
    [has, "当前订阅 Pro", "currentSubscription", true],
    [has, null, "account", false],
    [has, "", "constructor", false],
  ];
  for (const [fn, text, keyOrLabel, expected] of cases) {
    assert.equal(fn(text, keyOrLabel), expected, `${fn.name}(${text}, ${keyOrLabel})`);
  }
});

test("alias lookups give copies, in table order", (t) => {
  const p = page(t);
  const aliases = p.imported.nativeLabelAliases("tun");
  assert.deepEqual([...aliases], ["TUN模式", "TUN Mode", "TUN", "TUNモード", "TUN 모드"]);
  aliases.push("changed");
  assert.equal(p.imported.nativeLabelAliases("tun").length, 5);
  assert.deepEqual([...p.imported.nativeLabelAliases("HTTP:")], ["HTTP:"]);
  assert.equal(p.imported.nativeAliasesForLabel("Support")[0], "工单系统");
  assert.equal(p.imported.nativeAliasesForLabel("Connected")[0], "连接");
  assert.deepEqual([...p.imported.nativeAliasesForLabel("Unknown")], ["Unknown"]);
});

test("the mode label pattern finds every mode label, with any white space between words", (t) => {
  const p = page(t);
  const found = (text) => [...(text.match(p.imported.nativeModeLabelRegex()) || [])];
  assert.deepEqual(found("Rule  Mode / GLOBAL MODE / directmode / 규칙모드 / 全域模式"),
    ["Rule  Mode", "GLOBAL MODE", "directmode", "규칙모드", "全域模式"]);
  assert.deepEqual(found("Settings"), []);
  const first = p.imported.nativeModeLabelRegex();
  first.exec("Rule");
  assert.notEqual(p.imported.nativeModeLabelRegex(), first);
  assert.equal(p.imported.nativeModeLabelRegex().lastIndex, 0);
  assert.deepEqual(["global", "direct", "rule", "", "x"].map(p.imported.nativeModeLabelKey),
    ["globalMode", "directMode", "ruleMode", "ruleMode", "ruleMode"]);
});

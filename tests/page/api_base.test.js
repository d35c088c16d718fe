"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { loadInDom } = require("./page_dom.js");
const { buildDir } = require("./page_script.js");

const imports = {
  "api_base.js": [
    "apiBase", "nativeFallbackApiBase", "rewriteApiUrl", "shouldProxyNative", "headerValue", "collectHeaders",
    "normalizeMihomoResponseBody",
  ],
  "build_settings.js": ["nativeFallbackApiTable", "nativeFallbackApiKey"],
};

test("the page's fallback address is the native one: same table and key, same configured address", (t) => {
  const page = loadInDom({ t, imports });
  const header = fs.readFileSync(path.join(buildDir, "generated", "lumox", "build_settings.hpp"), "utf8");
  const nativeTable = header.match(/nativeFallbackAPIBytes = \{([^}]*)\}/)[1].split(",").map((byte) => Number(byte.trim()));
  const nativeKey = header.match(/nativeFallbackAPIKey = "([^"]*)"/)[1];
  const configured = fs.readFileSync(path.join(buildDir, "generated", "lumox", "build_settings_for_tests.hpp"), "utf8")
    .match(/fallbackAPIBase = "([^"]*)"/)[1];
  assert.deepEqual([...page.imported.nativeFallbackApiTable], nativeTable);
  assert.equal(page.imported.nativeFallbackApiKey, nativeKey);
  assert.equal(page.imported.nativeFallbackApiBase(), configured);
});

test("the API base is the published base, else the configuration's api, else the fallback; without trailing slashes", (t) => {
  const page = loadInDom({ t, imports });
  const { window, imported } = page;
  const fallback = imported.nativeFallbackApiBase();
  const cases = [
    [{}, fallback],
    [{ __LUMOX_OSS_CONFIG__: { api: "https://cfg.example//" } }, "https://cfg.example"],
    [{ __LUMOX_API_BASE__: "https://base.example/", __LUMOX_OSS_CONFIG__: { api: "https://cfg.example" } }, "https://base.example"],
    [{ __LUMOX_API_BASE__: "", __LUMOX_OSS_CONFIG__: { api: "" } }, fallback],
    [{ __LUMOX_OSS_CONFIG__: null }, fallback],
  ];
  for (const [globals, base] of cases) {
    delete window.__LUMOX_API_BASE__;
    delete window.__LUMOX_OSS_CONFIG__;
    Object.assign(window, globals);
    assert.equal(imported.apiBase(), base, JSON.stringify(globals));
  }
});

test("addresses are rewritten by the API base rules and the controller's selector rule", (t) => {
  const page = loadInDom({ t, imports, url: "lumoxnative://app/index.html" });
  page.window.__LUMOX_API_BASE__ = "https://panel.example/";
  const { rewriteApiUrl, shouldProxyNative } = page.imported;
  const cases = [
    ["/api/v1/user/info", "https://panel.example/api/v1/user/info", true],
    ["/API", "https://panel.example/API", true],
    ["/apix/v1", "/apix/v1", false],
    ["api/v1/guest/comm/config?x=1", "https://panel.example/api/v1/guest/comm/config?x=1", true],
    ["https://other.example:8443/api/v1/user/info?a=1#f", "https://panel.example/api/v1/user/info?a=1#f", true],
    ["http://127.0.0.1:33212/proxies/SELECT", "http://127.0.0.1:33212/proxies/Lumox", true],
    ["http://LOCALHOST:33212/proxies/SELECT?x", "http://localhost:33212/proxies/Lumox?x", true],
    ["http://127.0.0.1:33212/proxies/select", "http://127.0.0.1:33212/proxies/select", true],
    ["http://127.0.0.1:33213/proxies/SELECT", "http://127.0.0.1:33213/proxies/SELECT", true],
    ["https://cdn.example/app.js", "https://cdn.example/app.js", true],
    ["index.css", "index.css", false],
    ["lumoxnative://app/assets/a.js", "lumoxnative://app/assets/a.js", false],
    ["data:text/plain,api", "data:text/plain,api", false],
    ["MAILTO:help@example.com", "MAILTO:help@example.com", false],
    ["blob:https://app/1", "blob:https://app/1", false],
    ["", "", false],
  ];
  for (const [input, output, native] of cases) {
    assert.equal(rewriteApiUrl(input), output, input);
    assert.equal(shouldProxyNative(input), native, input);
  }
  assert.equal(rewriteApiUrl(undefined), undefined);
  assert.equal(shouldProxyNative(null), false);
});

test("header lookups ignore case; header collections of every form become plain objects", (t) => {
  const page = loadInDom({ t, imports });
  const { headerValue, collectHeaders } = page.imported;
  assert.equal(headerValue({ "content-type": "a", DATE: "d" }, "Date"), "d");
  assert.equal(headerValue(null, "Date"), "");
  assert.equal(headerValue({}, "Date"), "");
  const plain = (value) => JSON.parse(JSON.stringify(value));
  assert.deepEqual(plain(collectHeaders(new Headers({ "X-One": "1" }))), { "x-one": "1" });
  assert.deepEqual(plain(collectHeaders({ Authorization: "A" })), { Authorization: "A" });
  assert.deepEqual(plain(collectHeaders([["X-Pair", "p"], ["X-Two", "2"]])), { "X-Pair": "p", "X-Two": "2" });
  assert.deepEqual(plain(collectHeaders(undefined)), {});
});

test("only the controller's proxy map is reshaped; anything else passes unchanged", (t) => {
  const page = loadInDom({ t, imports });
  const body = JSON.stringify({ proxies: { A: { type: "Selector" } } });
  const { normalizeMihomoResponseBody: shape } = page.imported;
  for (const url of ["http://127.0.0.1:33212/proxies/A", "http://127.0.0.1:9090/proxies", "/api/v1/user/info"]) {
    assert.equal(shape(url, body), body, url);
  }
  assert.equal(shape("http://127.0.0.1:33212/proxies", "not json"), "not json");
});

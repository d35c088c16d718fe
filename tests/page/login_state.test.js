"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const CryptoJS = require("crypto-js");
const { loadInDom, waitFor } = require("./page_dom.js");

const imports = {
  "login_state.js": [
    "normalizeLoginBodyForClient", "persistLoginState", "nativeCredentialKey", "virtualFileKey",
    "readVirtualAuthValue", "writeVirtualAuthValue", "nativeLogout", "warmProxyRuntimeFromSubscribe",
    "currentNativeSubscribeUrl",
  ],
  "build_settings.js": ["nativeCredentialKeySuffix"],
};
const loginUrl = "https://panel.example/api/v1/passport/auth/login";

function page(t, { crypto = true, storage = {}, answers = {} } = {}) {
  return loadInDom({
    t,
    url: "https://app.test/account?tab=1",
    imports,
    answers,
    before(window) {
      window.__LUMOX_API_BASE__ = "https://panel.example";
      if (crypto) window.CryptoJS = CryptoJS;
      for (const [key, value] of Object.entries(storage)) window.localStorage.setItem(key, value);
    },
  });
}

// The same ciphertext computed by OpenSSL, not by the library the page uses.
function opensslEcbBase64(key, text) {
  const run = childProcess.spawnSync("openssl", ["enc", "-aes-128-ecb", "-nosalt", "-base64", "-A",
    "-K", Buffer.from(key, "latin1").toString("hex")], { input: text });
  assert.equal(run.status, 0, String(run.stderr));
  return run.stdout.toString().trim();
}

test("the credential blob is the AES-128-ECB ciphertext of the login record followed by its key", (t) => {
  const p = page(t);
  const body = JSON.stringify({ status: "success", data: { token: "abc-123_XYZ", auth_data: "Bearer srv", is_admin: false } });
  const rewritten = JSON.parse(p.imported.normalizeLoginBodyForClient(loginUrl + "?lang=en", body));
  const blob = rewritten.data.auth_data;
  assert.equal(rewritten.auth_data, blob);
  const key = blob.slice(-16);
  assert.equal(key, ("abc123XYZ" + p.imported.nativeCredentialKeySuffix).slice(0, 16));
  const record = JSON.stringify({ token: "abc-123_XYZ", authorization: "abc-123_XYZ", auth_data: "Bearer srv", is_admin: false });
  assert.equal(blob.slice(0, -16), opensslEcbBase64(key, record));
  assert.equal(p.window.__nativeLastLoginLegacyAuthData, blob);
  assert.equal(p.window.__nativeLastLoginAuthData, blob);
  assert.equal(p.window.__nativeLastLoginServerAuthData, "Bearer srv");
  assert.ok(p.logs().includes("login.auth_data.generated: yes"));
});

test("the key is the token's letters and digits and the suffix, cut or padded to 16", (t) => {
  const p = page(t);
  const suffix = p.imported.nativeCredentialKeySuffix;
  assert.equal(suffix.length, 15);
  const cases = [
    ["abcdefghijklmnopqrst", "abcdefghijklmnop"],
    ["a-b", ("ab" + suffix).slice(0, 16)],
    ["--", suffix + "0"],
  ];
  for (const [token, key] of cases) assert.equal(p.imported.nativeCredentialKey(token), key, token);
});

test("the admin flag in the record: data's whenever defined, else a truthy top-level one, else 0", (t) => {
  const p = page(t);
  const flagOf = (answer) => {
    const blob = JSON.parse(p.imported.normalizeLoginBodyForClient(loginUrl, JSON.stringify(answer))).data.auth_data;
    const key = CryptoJS.enc.Utf8.parse(blob.slice(-16));
    const plain = CryptoJS.AES.decrypt({ ciphertext: CryptoJS.enc.Base64.parse(blob.slice(0, -16)) }, key,
      { mode: CryptoJS.mode.ECB, padding: CryptoJS.pad.Pkcs7 });
    return JSON.parse(plain.toString(CryptoJS.enc.Utf8)).is_admin;
  };
  assert.equal(flagOf({ data: { token: "t", is_admin: null }, is_admin: 1 }), null);
  assert.equal(flagOf({ data: { token: "t" }, is_admin: 1 }), 1);
  assert.equal(flagOf({ token: "t", is_admin: false }), 0);
});

test("answers without a token, other addresses and pages without CryptoJS pass unchanged", (t) => {
  const failed = JSON.stringify({ status: "fail", message: "邮箱或密码错误" });
  const ok = JSON.stringify({ data: { token: "T", auth_data: "S" } });
  const p = page(t);
  assert.equal(p.imported.normalizeLoginBodyForClient(loginUrl, failed), failed);
  assert.equal(p.imported.normalizeLoginBodyForClient(loginUrl + "x", ok), ok);
  assert.equal(p.imported.normalizeLoginBodyForClient(loginUrl, "<html>"), "<html>");
  assert.ok(p.logs().some((line) => line.startsWith("login.auth_data.error: ")));
  assert.equal(page(t, { crypto: false }).imported.normalizeLoginBodyForClient(loginUrl, ok), ok);
});

test("a login is persisted, pinned against the front-end's writes, and reloads once per session", async (t) => {
  const p = page(t);
  const body = p.imported.normalizeLoginBodyForClient(loginUrl, JSON.stringify({ data: { token: "T1", auth_data: "Bearer S", is_admin: true } }));
  p.imported.persistLoginState(loginUrl, body);
  const storage = p.window.localStorage;
  const blob = p.window.__nativeLastLoginLegacyAuthData;
  assert.deepEqual(["token", "auth_data", "authorization", "is_admin"].map((key) => storage.getItem(key)), ["T1", blob, "Bearer S", "true"]);
  assert.equal(p.imported.readVirtualAuthValue("token"), "T1");
  assert.equal(p.imported.readVirtualAuthValue("auth_data"), blob);
  assert.ok(p.logs().includes("login.persist: token=yes auth_data=legacy authorization=yes"));

  storage.setItem("token", "front-end's own");
  storage.setItem("authorization", "Bearer other");
  storage.setItem("auth_data", "plain");
  assert.deepEqual(["token", "authorization", "auth_data"].map((key) => storage.getItem(key)), ["T1", "Bearer S", blob]);

  await waitFor(() => p.navigations() === 1, { what: "the reload after login" });
  assert.equal(p.window.location.href, "https://app.test/");
  assert.equal(p.window.sessionStorage.getItem("__nativeLoginReloaded"), "1");
  p.imported.persistLoginState(loginUrl, body);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(p.navigations(), 1, "a second login in the session does not reload");
});

test("without CryptoJS a login still persists the service's own credential", (t) => {
  const p = page(t, { crypto: false });
  const body = JSON.stringify({ data: { token: "T", auth_data: "Bearer S" } });
  p.imported.persistLoginState(loginUrl, p.imported.normalizeLoginBodyForClient(loginUrl, body));
  assert.equal(p.window.localStorage.getItem("auth_data"), "Bearer S");
  assert.equal(p.window.localStorage.getItem("authorization"), "Bearer S");
  assert.equal(p.window.localStorage.getItem("is_admin"), null);

  const failed = page(t);
  failed.imported.persistLoginState(loginUrl, JSON.stringify({ status: "fail" }));
  assert.equal(failed.window.localStorage.length, 0);
  assert.equal(failed.window.sessionStorage.getItem("__nativeLoginReloaded"), null);
  assert.equal(failed.window.location.href, "https://app.test/account?tab=1");
});

test("credential paths map to the virtual files, in any case and with backslashes", (t) => {
  const { virtualFileKey } = page(t).imported;
  const cases = [["auth_data", "auth_data"], ["C:\\Users\\me\\AUTH_DATA", "auth_data"], ["/home/me/.app/token", "token"],
    ["Token", "token"], ["/x/mytoken", ""], ["/x/token.txt", ""], ["", ""], [null, ""]];
  for (const [input, key] of cases) assert.equal(virtualFileKey(input), key, String(input));
});

test("logout clears the login, disconnects and reloads", async (t) => {
  const p = page(t, { answers: { closeProxy: () => true }, storage: { token: "T", auth_data: "A", authorization: "B",
    is_admin: "0", user: "u", userInfo: "i", user_info: "i", userData: "d", auth: "a", __nativeLastSubscribeUrl: "s", keep: "k" } });
  p.window.sessionStorage.setItem("__nativeLoginReloaded", "1");
  p.window.__nativeLastLoginToken = "T";
  p.imported.writeVirtualAuthValue("token", "T");
  assert.equal(p.imported.nativeLogout(), true);
  assert.deepEqual(Object.keys(p.window.localStorage), ["keep"]);
  assert.equal(p.window.sessionStorage.length, 0);
  assert.equal(p.window.__nativeLastLoginToken, "");
  assert.equal(p.imported.readVirtualAuthValue("token"), "");
  assert.equal(p.calls("closeProxy").length, 1);
  assert.equal(p.window.location.href, "https://app.test/");
  await waitFor(() => p.navigations() === 1, { what: "the reload after logout" });
  assert.ok(p.logs().includes("native.settingsGrid.logout"));
});

test("each getSubscribe answer's address is installed once per document, the stored token only without one", async (t) => {
  const subscribe = "https://panel.example/api/v1/user/getSubscribe";
  const panelAddress = "https://panel.example/s/abc";
  const answerOf = (data) => JSON.stringify({ data });

  const fromPanel = page(t, { answers: { updateConfig: () => true } });
  fromPanel.imported.warmProxyRuntimeFromSubscribe(subscribe, answerOf({ subscribe_url: panelAddress }));
  fromPanel.imported.warmProxyRuntimeFromSubscribe(subscribe, answerOf({ subscribe_url: panelAddress }));
  fromPanel.imported.warmProxyRuntimeFromSubscribe(subscribe, answerOf({ subscribe_url: "https://other" }));
  await waitFor(() => fromPanel.logs().filter((line) => line === "native.subscribe.sync.ok").length === 2, { what: "sync" });
  assert.deepEqual(fromPanel.calls("updateConfig").map((call) => call.args), [[panelAddress], ["https://other"]]);
  assert.equal(fromPanel.window.localStorage.getItem("__nativeLastSubscribeUrl"), "https://other");
  assert.equal(fromPanel.imported.currentNativeSubscribeUrl(), "https://other");

  const tokenAddress = "https://panel.example/api/v1/client/subscribe?token=a%2Fb&flag=clash.meta";
  let servers = { SELECT: {} };
  const unchanged = page(t, { storage: { token: "a/b", __nativeLastSubscribeUrl: tokenAddress },
    answers: { getServers: () => servers, updateConfig: () => true } });
  assert.equal(unchanged.imported.currentNativeSubscribeUrl(), tokenAddress);
  unchanged.imported.warmProxyRuntimeFromSubscribe(subscribe + "?x=1", answerOf({ token: "a/b", subscribe_url: panelAddress }));
  await waitFor(() => unchanged.logs().includes("native.subscribe.ensure.ok"), { what: "ensure" });
  assert.equal(unchanged.calls("updateConfig").length, 0);

  servers = null;
  const empty = page(t, { storage: { token: "a/b", __nativeLastSubscribeUrl: tokenAddress },
    answers: { getServers: () => servers, updateConfig: () => true } });
  empty.imported.warmProxyRuntimeFromSubscribe(subscribe, "{}");
  await waitFor(() => empty.logs().includes("native.subscribe.sync.ok"), { what: "re-install" });
  assert.ok(empty.logs().includes("native.subscribe.ensure.empty"));
  assert.deepEqual(empty.calls("updateConfig").map((call) => call.args), [[tokenAddress]]);

  const failing = page(t, { answers: { updateConfig: () => {
    throw new Error("subscribe HTTP 500");
  } } });
  failing.imported.warmProxyRuntimeFromSubscribe(subscribe, answerOf({ subscribeUrl: panelAddress }));
  await waitFor(() => failing.logs().includes("native.subscribe.sync.error: subscribe HTTP 500"), { what: "error" });
  assert.equal(failing.window.localStorage.getItem("__nativeLastSubscribeUrl"), null);
  assert.equal(failing.logs().includes("native.subscribe.refetch"), false, "only a refusal asks again");

  const none = page(t);
  none.imported.warmProxyRuntimeFromSubscribe(subscribe, answerOf({}));
  await waitFor(() => none.logs().includes("native.subscribe.sync.skip: no-url"), { what: "skip" });
  assert.equal(none.imported.currentNativeSubscribeUrl(), "");
});

test("after a reset the panel's latest answer names the address; a refused download asks for it once", async (t) => {
  const subscribe = "https://panel.example/api/v1/user/getSubscribe";
  const answerOf = (data) => JSON.stringify({ status: "success", data });
  const address = (token) => "https://panel.example/api/v1/client/subscribe?token=" + token + "&flag=clash.meta";
  const refused = new Set(["OLD"]);
  let latest = "NEW";
  const p = page(t, {
    storage: { token: "OLD", authorization: "Bearer S", __nativeLastSubscribeUrl: address("OLD") },
    answers: {
      updateConfig: ([url]) => {
        if ([...refused].some((token) => url === address(token))) throw new Error("subscribe HTTP 403");
        return true;
      },
      httpRequest: () => ({ status: 200, headers: {}, body: answerOf({ token: latest, subscribe_url: "https://sub.example/s/" + latest }) }),
      getServers: () => ({ SELECT: {} }),
    },
  });
  // The login's token is dead: the answer's own token wins over it.
  p.imported.warmProxyRuntimeFromSubscribe(subscribe, answerOf({ token: "NEW", subscribe_url: "https://sub.example/s/NEW" }));
  await waitFor(() => p.logs().includes("native.subscribe.sync.ok"), { what: "sync" });
  assert.deepEqual(p.calls("updateConfig").map((call) => call.args), [[address("NEW")]]);
  assert.equal(p.imported.currentNativeSubscribeUrl(), address("NEW"));

  // A reset elsewhere: the download is refused, the panel is asked once, the new address installed.
  refused.add("NEW");
  latest = "NEWER";
  p.imported.warmProxyRuntimeFromSubscribe(subscribe, answerOf({ token: "NEW2" }));
  refused.add("NEW2");
  await waitFor(() => p.logs().filter((line) => line === "native.subscribe.sync.ok").length === 2, { what: "retry" });
  assert.deepEqual(p.calls("updateConfig").map((call) => call.args).slice(1), [[address("NEW2")], [address("NEWER")]]);
  assert.equal(p.calls("httpRequest").length, 1);
  assert.equal(p.calls("httpRequest")[0].args[0].url, subscribe);
  assert.equal(p.window.localStorage.getItem("__nativeLastSubscribeUrl"), address("NEWER"));

  // Refused again after asking: no second question.
  latest = "DEAD";
  refused.add("DEAD").add("GONE");
  p.imported.warmProxyRuntimeFromSubscribe(subscribe, answerOf({ token: "GONE" }));
  await waitFor(() => p.logs().filter((line) => line === "native.subscribe.sync.error: subscribe HTTP 403").length === 3,
    { what: "refused twice" });
  await new Promise((resolve) => setTimeout(resolve, 50));
  assert.equal(p.calls("httpRequest").length, 2);
  assert.equal(p.logs().filter((line) => line === "native.subscribe.refetch").length, 2);
});

test("logging in again downloads the subscription again from an unchanged address", async (t) => {
  const address = "https://panel.example/api/v1/client/subscribe?token=T&flag=clash.meta";
  const p = page(t, { storage: { __nativeLastSubscribeUrl: address },
    answers: { updateConfig: () => true, getServers: () => ({ SELECT: {} }) } });
  p.window.sessionStorage.setItem("__nativeLoginReloaded", "1");
  const answer = JSON.stringify({ data: { token: "T" } });
  p.imported.warmProxyRuntimeFromSubscribe("https://panel.example/api/v1/user/getSubscribe", answer);
  await waitFor(() => p.logs().includes("native.subscribe.ensure.ok"), { what: "ensure" });
  assert.equal(p.calls("updateConfig").length, 0);
  p.imported.persistLoginState("https://panel.example/api/v1/passport/auth/login",
    JSON.stringify({ data: { token: "T", auth_data: "Bearer S" } }));
  p.imported.warmProxyRuntimeFromSubscribe("https://panel.example/api/v1/user/getSubscribe", answer);
  await waitFor(() => p.logs().includes("native.subscribe.sync.ok"), { what: "download" });
  assert.deepEqual(p.calls("updateConfig").map((call) => call.args), [[address]]);
});

// The page script in Chromium against the real native side: logins, the
// panel's API through the relay, credential retries, the subscription sync,
// the clock check and logout.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { startSession, pageScriptWithModules, waitFor } from "./support/harness.mjs";

const CryptoJS = createRequire(import.meta.url)("crypto-js");
const demoLogin = "email=alice%40example.com&password=lumox-demo";

// Logs in the way the front-end does and waits for the one reload after it.
async function logIn(page) {
  const reloaded = page.waitForEvent("load");
  const answer = await page.evaluate(async (body) => {
    const response = await fetch("/api/v1/passport/auth/login", {
      method: "POST", headers: { "Content-Type": "application/x-www-form-urlencoded" }, body,
    });
    return { status: response.status, json: await response.json() };
  }, demoLogin);
  await reloaded;
  return answer;
}

const storage = (page) => page.evaluate(() => ({ local: { ...localStorage }, session: { ...sessionStorage } }));

test("a login through the relay is persisted with the credential blob and reloads the page once", async (t) => {
  const session = await startSession({ cryptoJs: true });
  t.after(session.stop);
  const { page, host } = session;
  const answer = await logIn(page);
  assert.equal(answer.status, 200);
  const { token, auth_data: blob } = answer.json.data;
  assert.match(token, /^[0-9a-f]{32}$/);

  const { local, session: sessionItems } = await storage(page);
  assert.equal(local.token, token);
  assert.equal(local.auth_data, blob);
  assert.match(local.authorization, /^Bearer \S+$/);
  assert.equal(local.is_admin, "0");
  assert.equal(sessionItems.__nativeLoginReloaded, "1");
  const key = blob.slice(-16);
  const plain = CryptoJS.AES.decrypt({ ciphertext: CryptoJS.enc.Base64.parse(blob.slice(0, -16)) }, CryptoJS.enc.Utf8.parse(key),
    { mode: CryptoJS.mode.ECB, padding: CryptoJS.pad.Pkcs7 }).toString(CryptoJS.enc.Utf8);
  assert.deepEqual(JSON.parse(plain), { token, authorization: token, auth_data: local.authorization, is_admin: 0 });
  assert.match(host.logText(), /login\.auth_data\.generated: yes/);

  // A second login in the same session persists again but does not reload.
  let loads = 0;
  page.on("load", () => (loads += 1));
  await page.evaluate((body) => fetch("/api/v1/passport/auth/login", {
    method: "POST", headers: { "Content-Type": "application/x-www-form-urlencoded" }, body,
  }), demoLogin);
  await host.waitForLog(/login\.persist[^\n]*\n[\s\S]*login\.persist/);
  await page.waitForTimeout(400);
  assert.equal(loads, 0);
});

test("a refused API call is retried with the stored credential; the panel's answers reach fetch and XMLHttpRequest", async (t) => {
  const session = await startSession({ cryptoJs: true });
  t.after(session.stop);
  const { page, host } = session;
  await logIn(page);
  const info = await page.evaluate(async () => {
    const response = await fetch("/api/v1/user/info", { headers: { Authorization: "Bearer wrong" } });
    const viaXhr = await new Promise((resolve) => {
      const xhr = new XMLHttpRequest();
      xhr.open("GET", "/api/v1/user/info");
      xhr.setRequestHeader("Authorization", localStorage.getItem("authorization"));
      xhr.onload = () => resolve({ status: xhr.status, type: xhr.getResponseHeader("content-type"), body: JSON.parse(xhr.responseText) });
      xhr.send();
    });
    return { status: response.status, body: await response.json(), viaXhr };
  });
  assert.equal(info.status, 200);
  assert.equal(info.body.data.email, "alice@example.com");
  assert.equal(info.viaXhr.status, 200);
  assert.match(info.viaXhr.type, /json/);
  assert.equal(info.viaXhr.body.data.email, "alice@example.com");
  const retries = host.logText().match(/native\.auth\.retry: \S+\/api\/v1\/user\/info attempt=\d/g);
  // auth_data (the blob) is refused; authorization (the panel's own) works.
  assert.deepEqual(retries.map((line) => line.slice(-9)), ["attempt=1", "attempt=2"]);

  const refused = await page.evaluate(async () => {
    localStorage.clear();
    const response = await fetch("/api/v1/user/info");
    return { status: response.status, body: await response.json() };
  });
  assert.equal(refused.status, 403);
});

test("reading the subscription installs it natively once, then only checks the server list", async (t) => {
  const session = await startSession({ cryptoJs: true });
  t.after(session.stop);
  const { page, host } = session;
  await logIn(page);
  const readSubscription = () => page.evaluate(async () => {
    const response = await fetch("/api/v1/user/getSubscribe", { headers: { Authorization: localStorage.getItem("authorization") } });
    return response.json();
  });
  const answer = await readSubscription();
  assert.ok(answer.data.subscribe_url);
  await host.waitForLog(/native\.subscribe\.sync\.(ok|error)/, { limitMs: 60000 });
  assert.match(host.logText(), /native\.subscribe\.sync\.start[\s\S]*native\.subscribe\.sync\.ok/);
  const stored = await page.evaluate(() => localStorage.getItem("__nativeLastSubscribeUrl"));
  const token = await page.evaluate(() => localStorage.getItem("token"));
  assert.equal(stored, `${session.panel.url}/api/v1/client/subscribe?token=${token}&flag=clash.meta`);
  const servers = await page.evaluate(() => window.clash.getServers());
  assert.ok(Object.keys(servers).length > 0);

  await page.reload();
  await readSubscription();
  await host.waitForLog(/native\.subscribe\.ensure\.(ok|empty|error)/, { limitMs: 30000 });
  assert.match(host.logText(), /native\.subscribe\.sync\.skip: unchanged[\s\S]*native\.subscribe\.ensure\.ok/);
});

test("connecting with the computer's clock 10 minutes off shows the clock alert, then connects", async (t) => {
  const session = await startSession({ panelArgs: ["--date-offset", "-600"] });
  t.after(session.stop);
  const { page, host } = session;
  const alerts = [];
  page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    dialog.accept();
  });
  const outcome = await page.evaluate(() => window.clash.startProxy().then((value) => ({ value }), (error) => ({ error: error.message })));
  assert.ok(outcome.value !== undefined || outcome.error, JSON.stringify(outcome));
  assert.equal(alerts.length, 1);
  assert.match(alerts[0], /^检测到电脑系统时间和服务器时间相差 (9分5\d|10分[0-9])秒。/);
  const log = host.logText();
  assert.match(log, /native\.timeCheck\.ok: skewMs=(59|60)\d{4} reason=startProxy/);
  assert.ok(log.indexOf("native.timeCheck.ok") < log.indexOf("native.bridge.call: startProxy"));
});

test("logout clears the login, disconnects and reloads; the next login reloads again", async (t) => {
  const session = await startSession({ cryptoJs: true, pageScript: pageScriptWithModules() });
  t.after(session.stop);
  const { page, host } = session;
  await logIn(page);
  const reloaded = page.waitForEvent("load");
  assert.equal(await page.evaluate(() => window.__lumoxPageModules["login_state.js"].nativeLogout()), true);
  await reloaded;
  const after = await storage(page);
  assert.deepEqual(after.local, {});
  assert.deepEqual(after.session, {});
  await host.waitForLog(/native\.bridge\.call: closeProxy/);
  assert.match(host.logText(), /native\.settingsGrid\.logout/);
  await logIn(page);
  assert.ok((await storage(page)).local.token);
});

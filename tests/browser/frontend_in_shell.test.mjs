// The built front-end inside the shell's real parts: the page script wired
// to a real lumox-headless, the stand-in core and panel as processes, nodes
// that answer and one that refuses. The front-end's own route page is the
// node picker (the page script leaves its taps alone), its latencies come
// from the core's delay test, and a connect at the dead node offers a live
// one. The fixed core ports are used: run inside a private network namespace.
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { test } from "node:test";
import { buildDir, launchBrowser, openPage, startHost, startPageServer, startPanel } from "./support/harness.mjs";
import { callHost, login, startNodeListener } from "./support/screens.mjs";

const distDir = path.join(buildDir, "resources", "dist");
const screenshotDir = path.join(buildDir, "screenshots", "frontend");
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };

// The front-end's files as the page server's routes, "/" its index.
function distRoutes() {
  const routes = {};
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const file = path.join(folder, entry.name);
      if (entry.isDirectory()) {
        walk(file);
        continue;
      }
      const route = "/" + path.relative(distDir, file).split(path.sep).join("/");
      routes[route] = { type: types[path.extname(file)] || "application/octet-stream", body: fs.readFileSync(file) };
    }
  };
  walk(distDir);
  routes["/"] = routes["/index.html"];
  return routes;
}

// A loopback port nobody listens on: connections to it are refused.
async function closedPort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// The front-end signed in, in `language`, over a subscription of HK 01 and
// JP 02 (answering) and SG 03 (refusing), with `selected` chosen natively.
async function startShell(t, { language, selected } = {}) {
  const stops = [];
  t.after(async () => {
    for (const stop of stops.reverse()) await stop().catch(() => {});
  });
  const [hk, jp] = [await startNodeListener(), await startNodeListener()];
  stops.push(hk.stop, jp.stop);
  const nodes = { "HK 01": hk.port, "JP 02": jp.port, "SG 03": await closedPort() };
  const panel = await startPanel({ args: Object.entries(nodes).flatMap(([name, port]) => ["--node", `${name}=127.0.0.1:${port}`]) });
  stops.push(panel.stop);
  const server = await startPageServer({ routes: distRoutes() });
  stops.push(server.stop);
  const host = await startHost();
  stops.push(host.stop);
  stops.push(async () => {
    if (t.passed === false) t.diagnostic(`diagnostic log:\n${host.logText()}`);
  });
  const browser = await launchBrowser();
  stops.push(() => browser.close());
  const data = await login(panel);
  await callHost(host, "updateConfig", [`${panel.url}/api/v1/client/subscribe?token=${encodeURIComponent(data.token)}&flag=clash.meta`]);
  if (selected) await callHost(host, "setProxy", [{ name: selected }]);
  const storage = { token: data.token, auth_data: data.auth_data, authorization: data.auth_data, is_admin: "0", umi_locale: language };
  const seed = `(() => {
    if (sessionStorage.getItem("__seeded")) return;
    sessionStorage.setItem("__seeded", "1");
    for (const [key, value] of Object.entries(${JSON.stringify(storage)})) localStorage.setItem(key, value);
  })();`;
  const { page } = await openPage(browser, host, { apiBase: panel.url, initScripts: [seed] });
  await page.setViewportSize({ width: 420, height: 560 });
  await page.goto(server.url + "/#/home");
  await page.waitForFunction(() => window.clash && window.clash.__nativeBridge);
  await page.locator("[data-node-card] .node-card-name").filter({ hasText: /\d/ }).waitFor({ timeout: 30000 });
  return { host, page };
}

const card = (page) => page.locator("[data-node-card]");

for (const [language, row] of [["en-US", "JP 02"], ["zh-CN", "SG 03"]]) {
  test(`${language}: the front-end's own route page picks the node; the page script's picker never opens`, async (t) => {
    const { host, page } = await startShell(t, { language });
    await card(page).click();
    await page.locator(".node-row").first().waitFor();
    assert.equal(new URL(page.url()).hash, "#/route");
    assert.equal(await page.locator("#__nativeProxyPicker").count(), 0);
    await page.locator(".node-row", { hasText: row }).click();
    await card(page).getByText(row).waitFor();
    assert.equal(new URL(page.url()).hash, "#/home");
    await host.waitForLog(new RegExp(`native\\.setProxy\\.ok: .*name=${row}$`, "m"), { limitMs: 30000 });
    assert.doesNotMatch(host.logText(), /native\.(picker\.open|originalPicker\.select)/);
  });
}

test("the route page's latencies are the core's delay tests; the dead node is marked", async (t) => {
  const { host, page } = await startShell(t, { language: "en-US" });
  await card(page).click();
  await page.locator(".node-row").first().waitFor();
  await page.getByRole("button", { name: "Test latency" }).click();
  const badge = (name) => page.locator(".node-row", { hasText: name }).locator(".delay");
  await badge("SG 03").filter({ hasText: "No response" }).waitFor({ timeout: 30000 });
  for (const name of ["HK 01", "JP 02"]) await badge(name).filter({ hasText: /^\d+ ms$/ }).waitFor({ timeout: 30000 });
  assert.equal(await page.locator(".node-row.is-dead").count(), 1);
  await host.waitForLog(/native\.delay\.done: count=3 ok=2 timeout=0 error=1/, { limitMs: 30000 });
  fs.mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: path.join(screenshotDir, "route-latencies-in-shell.png") });
});

test("a connect at the dead node offers a live one; its tap selects and connects, and the button then disconnects", async (t) => {
  const { host, page } = await startShell(t, { language: "en-US", selected: "SG 03" });
  await card(page).getByText("SG 03").waitFor();
  // The page script takes the tap on the connect button and connects natively.
  await page.locator("[data-connect-button]").click();
  await host.waitForLog(/native\.startProxy\.unavailable: SG 03/, { limitMs: 30000 });
  const use = page.locator("[data-node-offer] [data-offer-use]");
  await use.filter({ hasText: /^Use (HK 01|JP 02) \(\d+ ms\)$/ }).waitFor({ timeout: 30000 });
  await page.locator("[data-node-offer] .node-offer-note").waitFor({ state: "detached", timeout: 20000 });
  assert.equal(await card(page).locator(".delay").innerText(), "No response");
  fs.mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: path.join(screenshotDir, "node-offer-in-shell.png") });
  const offered = (await use.innerText()).match(/^Use (.+) \(/)[1];
  await use.click();
  await page.locator(".status", { hasText: "Connected" }).waitFor({ timeout: 30000 });
  await host.waitForLog(new RegExp(`native\\.setProxy\\.ok: .*name=${offered}$`, "m"), { limitMs: 30000 });
  await host.waitForLog(/native\.startProxy\.ok/, { limitMs: 30000 });
  await card(page).getByText(offered).waitFor();
  // The page script knows the proxy is on: the next tap disconnects.
  await page.locator("[data-connect-button]").click();
  await host.waitForLog(/native\.stopProxy\.ok/, { limitMs: 30000 });
  await page.locator(".status", { hasText: "Not connected" }).waitFor({ timeout: 30000 });
});

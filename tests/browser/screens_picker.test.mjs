import { test } from "node:test";
import assert from "node:assert/strict";
import { callHost, startNodeListener, startScreenSession, waitFor } from "./support/screens.mjs";

const nodeArgs = (names, port) => names.flatMap((name) => ["--node", `${name}=127.0.0.1:${port}`]);

test("10,000 nodes: the picker lists them all and a chosen one is selected natively", async (t) => {
  const node = await startNodeListener();
  t.after(node.stop);
  const names = Array.from({ length: 10000 }, (_, index) => `🇯🇵 日本 ${String(index + 1).padStart(5, "0")}`);
  const session = await startScreenSession({ subscribe: true, panelArgs: nodeArgs(names, node.port) });
  t.after(session.stop);
  const { page, host } = session;
  await page.waitForFunction(() => (window.__nativeKnownProxyNames || []).length === 10000, null, { timeout: 60000 });
  await page.click(".card");
  await page.waitForFunction(() => document.querySelectorAll("#__nativeProxyPicker [data-native-proxy-name]").length === 10000);
  const last = names[9999];
  await page.locator(`#__nativeProxyPicker [data-native-proxy-name="${last}"]`).scrollIntoViewIfNeeded();
  await page.click(`#__nativeProxyPicker [data-native-proxy-name="${last}"]`);
  await page.waitForFunction((name) => document.querySelector(".card .node-name").textContent === name, last);
  await host.waitForLog(/native\.bridge\.call: setProxy/);
  await waitFor(async () => {
    const servers = await callHost(host, "getServers");
    return Object.values(servers).some((group) => group && group.now === last);
  }, { what: "the core's selector on the chosen node" });
});

test("in simplified Chinese the front-end's route page opens, and a tap on its row selects the node and goes back", async (t) => {
  const node = await startNodeListener();
  t.after(node.stop);
  const session = await startScreenSession({ subscribe: true, language: "zh-CN", panelArgs: nodeArgs(["香港 01", "日本 02"], node.port) });
  t.after(session.stop);
  const { page, host } = session;
  await page.waitForFunction(() => (window.__nativeKnownProxyNames || []).length === 2);
  await page.click(".card");
  assert.equal(await page.evaluate(() => document.getElementById("__nativeProxyPicker")), null, "no native picker in zh");
  await page.evaluate(() => {
    window.__fixture.routeNames = ["香港 01", "日本 02"];
    location.hash = "#/route";
  });
  await page.waitForSelector("button.row");
  await page.click("button.row:nth-of-type(2)");
  await page.waitForFunction(() => location.hash === "" || location.hash === "#/");
  await page.waitForFunction(() => document.querySelector(".card .node-name").textContent === "日本 02");
  assert.deepEqual(await page.evaluate(() => window.__fixture.frontEndClicks), []);
  assert.match(host.logText(), /native\.originalPicker\.select: 日本 02/);

  // The compact rule/global switch of the route page is driven natively.
  await page.evaluate(() => { location.hash = "#/route"; });
  await page.waitForSelector("label.compact");
  await page.click("label.compact");
  await page.waitForFunction(() => document.querySelector("label.compact span").textContent === "全局" &&
    document.querySelector("label.compact input").checked === true);
  await host.waitForLog(/native\.mode\.click: rule -> global/);
  await waitFor(async () => (await callHost(host, "getSettings")).mode === "global", { what: "the stored mode" });
});

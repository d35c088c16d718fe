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

// The core's own view of its groups, asked over its controller with the
// secret the host wrote into its data folder.
async function coreProxies(host) {
  const { readdirSync, readFileSync } = await import("node:fs");
  const path = await import("node:path");
  const find = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isFile() && entry.name === ".lumox-controller-secret") return full;
      if (entry.isDirectory()) {
        const found = find(full);
        if (found) return found;
      }
    }
    return "";
  };
  const secret = readFileSync(find(host.home), "utf8").trim();
  const answer = await fetch("http://127.0.0.1:33212/proxies", { headers: { Authorization: `Bearer ${secret}` } });
  return (await answer.json()).proxies;
}

test("a panel that names its main group after its site: the picked node is the one the site-named group uses", async (t) => {
  const node = await startNodeListener();
  t.after(node.stop);
  const session = await startScreenSession({
    subscribe: true, panelArgs: ["--app-name", "XBoard", ...nodeArgs(["HK 01", "JP 02"], node.port)],
  });
  t.after(session.stop);
  const { page, host } = session;
  await page.waitForFunction(() => (window.__nativeKnownProxyNames || []).length === 2);
  const before = await coreProxies(host);
  assert.equal(before.XBoard.type, "Selector");
  assert.equal(before.GLOBAL.all.find((name) => before[name] && before[name].type === "Selector"), "XBoard");
  assert.notEqual(before.XBoard.now, "JP 02");
  await page.click(".card");
  await page.click('#__nativeProxyPicker [data-native-proxy-name="JP 02"]');
  await host.waitForLog(/native\.bridge\.call: setProxy/);
  // In rule mode traffic goes through the site-named group: it holds the choice.
  await waitFor(async () => (await coreProxies(host)).XBoard.now === "JP 02", { what: "XBoard's choice" });
});

// A front-end that declares its own picker: the page script takes neither
// the tap on its node-line card nor the taps on its route page's rows.
test("a front-end with a picker of its own keeps the node taps, in English and in simplified Chinese", async (t) => {
  const node = await startNodeListener();
  t.after(node.stop);
  for (const language of ["en", "zh-CN"]) {
    const session = await startScreenSession({ subscribe: true, language, query: "?ownPicker", panelArgs: nodeArgs(["香港 01", "日本 02"], node.port) });
    const { page, host } = session;
    try {
      await page.waitForFunction(() => (window.__nativeKnownProxyNames || []).length === 2);
      await page.evaluate(() => {
        document.querySelector(".card").addEventListener("click", () => window.__fixture.frontEndClicks.push("card"));
      });
      await page.click(".card");
      await page.evaluate(() => {
        window.__fixture.routeNames = ["香港 01", "日本 02"];
        location.hash = "#/route";
      });
      await page.waitForSelector("button.row");
      await page.click("button.row:nth-of-type(2)");
      assert.deepEqual(await page.evaluate(() => window.__fixture.frontEndClicks), ["card", "row:日本 02"], language);
      assert.equal(await page.evaluate(() => document.getElementById("__nativeProxyPicker")), null, language);
      assert.equal(await page.evaluate(() => location.hash), "#/route", language);
      assert.doesNotMatch(host.logText(), /native\.(picker\.open|originalPicker\.select)/, language);
    } finally {
      await session.stop();
    }
  }
});

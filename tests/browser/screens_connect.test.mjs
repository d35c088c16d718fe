import { test } from "node:test";
import assert from "node:assert/strict";
import { callHost, startNodeListener, startScreenSession, waitFor } from "./support/screens.mjs";

const toastText = (page) => page.evaluate(() => {
  const toast = document.getElementById("__nativeStateToast");
  return toast && toast.style.opacity === "1" ? toast.textContent : "";
});

const evilName = '<img src=x onerror="window.__ran=1">';

test("pick a node in the picker, connect and disconnect through the front-end's button", async (t) => {
  const node = await startNodeListener();
  t.after(node.stop);
  const session = await startScreenSession({ subscribe: true,
    panelArgs: ["--node", `HK 01=127.0.0.1:${node.port}`, "--node", `${evilName}=127.0.0.1:${node.port}`] });
  t.after(session.stop);
  const { page, host } = session;

  // The node-line card opens the native picker (the language is English).
  await page.click(".card");
  const rows = await waitFor(() => page.evaluate(() => {
    const found = [...document.querySelectorAll("#__nativeProxyPicker [data-native-proxy-name]")];
    return found.length > 0 && found.map((row) => row.textContent);
  }), { what: "the picker rows" });
  assert.deepEqual(rows, ["HK 01", evilName]);
  assert.equal(await page.evaluate(() => document.querySelectorAll("#__nativeProxyPicker img").length), 0);
  assert.equal(await page.evaluate(() => window.__ran), undefined);

  await page.click('#__nativeProxyPicker [data-native-proxy-name="HK 01"]');
  assert.equal(await page.evaluate(() => document.getElementById("__nativeProxyPicker")), null);
  await page.waitForFunction(() => document.querySelector(".card .node-name").textContent === "HK 01");
  await host.waitForLog(/native\.bridge\.call: setProxy/);
  assert.equal(await page.evaluate(() => localStorage.getItem("__nativeLastSelectedProxy")), "HK 01");

  await page.click("button.connect");
  await waitFor(async () => (await toastText(page)) === "Connected", { what: "the connected toast", limitMs: 30000 });
  assert.equal(await page.evaluate(() => window.__nativeSettingsCache.proxyEnabled), true);
  await page.waitForFunction(() => document.querySelector("button.connect").textContent === "Disconnect");

  await page.click("button.connect");
  await waitFor(async () => (await toastText(page)) === "Disconnected", { what: "the disconnected toast", limitMs: 30000 });
  assert.equal(await page.evaluate(() => window.__nativeSettingsCache.proxyEnabled), false);
  assert.deepEqual(await page.evaluate(() => window.__fixture.frontEndClicks), [], "the front-end's own handlers never ran");
  assert.match(host.logText(), /native\.connect\.click: start[\s\S]*native\.connect\.click: stop/);
});

test("a connect whose node does not answer shows the localised node-unavailable text", async (t) => {
  const session = await startScreenSession({ subscribe: true, language: "zh-CN", panelArgs: ["--node", "Dead=127.0.0.1:9"] });
  t.after(session.stop);
  const { page, host } = session;
  await callHost(host, "setProxy", [{ group: "Lumox", name: "Dead" }]);
  await page.click("button.connect");
  await waitFor(async () => (await toastText(page)) === "当前节点不可用，请更换线路", { what: "the node-unavailable toast", limitMs: 40000 });
  assert.notEqual(await page.evaluate(() => window.__nativeSettingsCache.proxyEnabled), true);
  assert.match(host.logText(), /native\.connect\.click\.error: NODE_UNAVAILABLE/);
});

test("a refused TUN switch turns the tile on at once and back off with the native answer", async (t) => {
  process.env.LUMOX_STANDIN_TUN = "cancel";
  t.after(() => delete process.env.LUMOX_STANDIN_TUN);
  const session = await startScreenSession({ subscribe: true, hash: "#/account" });
  t.after(session.stop);
  const { page, host } = session;
  const tunOn = () => page.evaluate(() => {
    const tile = document.querySelector('#__nativeSettingsGrid [data-native-settings-action="tun"] .native-settings-switch');
    return tile ? tile.classList.contains("is-on") : null;
  });
  await waitFor(async () => (await tunOn()) === false, { what: "the native grid" });
  await page.click('#__nativeSettingsGrid [data-native-settings-action="tun"]');
  assert.equal(await tunOn(), true);
  await host.waitForLog(/native\.tun\.admin\.cancelled/, { limitMs: 40000 });
  await waitFor(async () => (await tunOn()) === false, { what: "TUN drawn off after the refusal", limitMs: 40000 });
  assert.equal(await page.evaluate(() => window.__nativeSettingsCache.tun), false);
});

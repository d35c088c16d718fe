import { test } from "node:test";
import assert from "node:assert/strict";
import { callHost, startScreenSession, waitFor } from "./support/screens.mjs";

const gridState = (page) => page.evaluate(() => {
  const grid = document.getElementById("__nativeSettingsGrid");
  if (!grid) return null;
  const original = document.querySelector('[data-native-original-settings-grid="1"]');
  return {
    state: grid.getAttribute("data-native-settings-state"),
    labels: [...grid.querySelectorAll(".native-settings-label")].map((label) => label.textContent),
    switches: [...grid.querySelectorAll(".native-settings-switch")].map((track) => track.classList.contains("is-on")),
    originalHidden: Boolean(original) && original.getBoundingClientRect().width <= 1 && getComputedStyle(original).opacity === "0",
    beforeOriginal: grid.nextElementSibling === original,
    cellHeight: grid.querySelector("button").getBoundingClientRect().height,
  };
});

test("the account screen's grid is replaced by native tiles bound to the native settings", async (t) => {
  const session = await startScreenSession({ hash: "#/account" });
  t.after(session.stop);
  const { page } = session;
  const shown = await waitFor(() => gridState(page), { what: "the native grid" });
  assert.deepEqual(shown.labels, ["My Account", "My Orders", "Tickets", "Rule Mode", "Start at Login", "TUN Mode",
    "HTTP:33210", "SOCKS:33211", "Log Out"]);
  assert.equal(shown.state, "en|rule|launch0|tun0");
  assert.equal(shown.originalHidden, true);
  assert.equal(shown.beforeOriginal, true);
  assert.equal(shown.cellHeight, 100);

  // Start at login: the native command runs and its answer is drawn.
  await page.click('#__nativeSettingsGrid [data-native-settings-action="startup"]');
  await waitFor(async () => (await gridState(page)).state === "en|rule|launch1|tun0", { what: "start at login on" });
  await session.host.waitForLog(/native\.settingsGrid\.autoLaunch: true/);
  assert.equal((await callSettings(session)).autoLaunch, true);

  // Mode: the tile opens the sheet of the three modes; the native side
  // switches the stored mode and the grid draws what it stored.
  await page.click('#__nativeSettingsGrid [data-native-settings-action="mode"]');
  await page.click('#__nativeModePicker [data-native-mode-choice="global"]');
  await waitFor(async () => (await gridState(page)).labels[3] === "Global Mode", { what: "global mode drawn" });
  await session.host.waitForLog(/native\.settingsGrid\.mode: global/);
  assert.equal((await callSettings(session)).mode, "global");

  // The account tile opens the front-end's own page through the hidden grid.
  await page.click('#__nativeSettingsGrid [data-native-settings-action="account"]');
  await page.waitForFunction(() => location.hash === "#/profile");
  assert.deepEqual(await page.evaluate(() => window.__fixture.frontEndClicks), ["#/profile"]);
});

async function callSettings(session) {
  return callHost(session.host, "getSettings");
}

test("tiles that are not of equal width are not taken for the grid", async (t) => {
  const session = await startScreenSession({ hash: "#/account", query: "?unequal" });
  t.after(session.stop);
  const { page } = session;
  // The start-up's periodic installations (4 in the first 2.8 s) have all run.
  await page.waitForFunction(() => performance.now() > 3500, null, { timeout: 10000 });
  assert.equal(await gridState(page), null);
  assert.equal(await page.evaluate(() => document.querySelector("[data-native-original-settings-grid]")), null);
});

test("a front-end that re-renders its tiles gets the native tiles back after the coalescing delay", async (t) => {
  const session = await startScreenSession({ hash: "#/account" });
  t.after(session.stop);
  const { page } = session;
  await waitFor(() => gridState(page), { what: "the native grid" });
  // The start-up's own periodic installations (4 in the first 2.8 s) are over.
  await page.waitForFunction(() => performance.now() > 3500, null, { timeout: 10000 });
  const backAfter = await page.evaluate(async () => {
    window.__fixture.render();
    const started = performance.now();
    if (document.getElementById("__nativeSettingsGrid")) throw new Error("the re-render kept the native grid");
    while (!document.getElementById("__nativeSettingsGrid")) {
      if (performance.now() - started > 3000) return null;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    return performance.now() - started;
  });
  // Back, and not before the 180 ms that let a burst of changes settle (the
  // upper side is a figure of bench/page_screens_bench.mjs, not a test).
  assert.notEqual(backAfter, null, "the native grid never came back");
  assert.ok(backAfter >= 175, `native grid back after ${backAfter} ms`);
  assert.equal((await gridState(page)).beforeOriginal, true);

  // A burst of re-renders, each seen by the observer on its own, costs one installation.
  const inserts = await page.evaluate(async () => {
    let count = 0;
    const observer = new MutationObserver((records) => {
      for (const record of records) for (const node of record.addedNodes) if (node.id === "__nativeSettingsGrid") count += 1;
    });
    observer.observe(document.body, { childList: true, subtree: true });
    for (let render = 0; render < 50; render += 1) {
      window.__fixture.render();
      await Promise.resolve();
    }
    const started = performance.now();
    while (!document.getElementById("__nativeSettingsGrid") && performance.now() - started < 3000) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    await new Promise((resolve) => setTimeout(resolve, 700));
    observer.disconnect();
    return count;
  });
  assert.equal(inserts, 1);
});

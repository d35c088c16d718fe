import { test } from "node:test";
import assert from "node:assert/strict";
import { callHost, startScreenSession, waitFor } from "./support/screens.mjs";

const tiles = (page) => page.evaluate(() => {
  const track = (tile) => {
    const element = tile && tile.querySelector(".switch");
    if (!element) return null;
    const knob = element.firstElementChild;
    return { background: element.style.backgroundColor, knobLeft: parseFloat(knob.style.left) };
  };
  const grid = document.getElementById("settings-tiles");
  const tun = document.querySelector('[data-native-tun-tile="1"]');
  return {
    labels: [...grid.children].map((tile) => tile.querySelector(".label").textContent),
    mode: track(grid.children[0]),
    tun: track(tun),
    tunIds: tun ? tun.querySelectorAll("[id]").length + (tun.id ? 1 : 0) : null,
    nativeGrid: Boolean(document.getElementById("__nativeSettingsGrid")),
  };
});

test("without the native grid the front-end's own tiles follow the native mode, start at login and TUN", async (t) => {
  const session = await startScreenSession({
    hash: "#/settings",
    subscribe: true,
    prepare: (host) => callHost(host, "updateConfig", [{ mode: "global" }]),
  });
  t.after(session.stop);
  const { page, host } = session;

  // The mode tile shows the stored global mode; a TUN tile follows start at login.
  const first = await waitFor(async () => {
    const shown = await tiles(page);
    return shown.labels[0] === "Global Mode" && shown.tun && shown.mode && shown.mode.knobLeft > 10 && shown;
  }, { what: "the relabelled mode tile and the TUN tile" });
  assert.deepEqual(first.labels, ["Global Mode", "Start at Login", "TUN Mode", "Language"]);
  assert.equal(first.mode.background, "rgb(37, 46, 58)");
  assert.equal(first.tun.background, "rgb(191, 192, 196)");
  assert.equal(first.tunIds, 0, "the cloned tile carries no ids");
  assert.equal(first.nativeGrid, false);

  // TUN: the cloned tile drives the native setting.
  await page.click('[data-native-tun-tile="1"]');
  await waitFor(async () => (await tiles(page)).tun.background === "rgb(37, 46, 58)", { what: "TUN drawn on" });
  await waitFor(async () => (await callHost(host, "getSettings")).tun === true, { what: "TUN stored" });

  // Start at login: the front-end's switch reacts and the native side follows, once.
  await page.click("#startup-tile");
  await waitFor(async () => (await callHost(host, "getSettings")).autoLaunch === true, { what: "launch at login stored" });
  assert.deepEqual(await page.evaluate(() => window.__fixture.frontEndClicks), ["startup"]);
  assert.equal((host.logText().match(/native\.bridge\.call: setAutoLaunch/g) || []).length, 1);
  assert.equal((await tiles(page)).labels.filter((label) => label === "TUN Mode").length, 1, "still one TUN tile");
});

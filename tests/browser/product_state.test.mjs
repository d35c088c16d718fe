// What the product says about its state is what the native side stores and
// does: the routing mode on home, the route page and the account grid; the
// node after the subscription dropped the remembered one; a connection the
// core could not keep. The built front-end with the real page script, a real
// lumox-headless with the stand-in core, and the stand-in panel.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { startPanel } from "./support/harness.mjs";
import { startNodeListener, login } from "./support/screens.mjs";
import { productScreenshot, startProduct, subscribeUrl, waitFor } from "./support/product.mjs";

// The mode as each screen shows it.
const shownMode = (page) => page.evaluate(() => {
  const text = (selector) => document.querySelector(selector)?.innerText.replace(/\s+/g, " ").trim() ?? null;
  return {
    card: text(".mode-row .mode-title"),
    hint: text(".mode-row .mode-hint"),
    chip: text("[data-mode-chip]"),
    grid: document.getElementById("__nativeSettingsGrid")?.getAttribute("data-native-settings-state")?.split("|")[1] ?? null,
    gridLabel: document.querySelector('#__nativeSettingsGrid [data-native-settings-action="mode"]')?.innerText.trim() ?? null,
    pageScript: window.__nativeSettingsCache.mode,
  };
});

const modeTexts = {
  zh: { rule: ["规则模式", "智能分流，国内网站不走代理"], global: ["全局模式", "全部流量经由代理"], direct: ["直连模式", "全部流量直接连接，不经代理"] },
  en: { rule: ["Rule Mode", "Smart split: local sites skip the proxy"], global: ["Global Mode", "Send all traffic through the proxy"],
    direct: ["Direct Mode", "All traffic goes out directly, without the proxy"] },
};

async function expectHomeMode(session, language, mode) {
  const [title, hint] = modeTexts[language][mode];
  await waitFor(async () => {
    const shown = await shownMode(session.page);
    return shown.card === title && shown.hint === hint && shown.pageScript === mode && session.settings().mode === mode;
  }, { what: `home showing ${mode}` }).catch(async (error) => {
    assert.fail(`${error.message}: ${JSON.stringify({ ...(await shownMode(session.page)), stored: session.settings().mode })}`);
  });
}

async function chooseOnSheet(page, mode) {
  await page.locator(`[data-mode-sheet] [data-mode="${mode}"]`).click();
  await page.locator("[data-mode-sheet]").waitFor({ state: "detached" });
}

for (const language of ["zh", "en"]) {
  test(`in ${language} every screen shows the stored mode, whichever screen changed it, direct included`, async (t) => {
    const session = await startProduct({ language });
    t.after(session.stop);
    const { page, host } = session;
    await expectHomeMode(session, language, "rule");

    // Home: the sheet offers the three modes, the stored one checked.
    await page.locator("[data-mode-card]").click();
    const choices = page.locator("[data-mode-sheet] [role=radio]");
    assert.deepEqual(await choices.evaluateAll((all) => all.map((c) => [c.dataset.mode, c.getAttribute("aria-checked")])),
      [["rule", "true"], ["global", "false"], ["direct", "false"]]);
    // The page script leaves the sheet's names alone: they are choices, not the state.
    assert.deepEqual(await choices.locator(".mode-title").allInnerTexts(), ["rule", "global", "direct"].map((m) => modeTexts[language][m][0]));
    if (language === "zh") await productScreenshot(page, "mode-sheet-home");
    await chooseOnSheet(page, "global");
    await expectHomeMode(session, language, "global");
    await host.waitForLog(/native\.mode\.set: global/);
    // Later redrawing by the page script (after clicks and DOM changes) keeps the title.
    await page.locator(".home-bar").click();
    await page.waitForTimeout(700);
    await expectHomeMode(session, language, "global");

    // The account grid's tile shows the mode home stored; its sheet changes it to direct.
    await page.evaluate(() => (location.hash = "#/me"));
    await waitFor(async () => (await shownMode(page)).grid === "global", { what: "the grid showing global" });
    assert.equal((await shownMode(page)).gridLabel, modeTexts[language].global[0]);
    await page.click('#__nativeSettingsGrid [data-native-settings-action="mode"]');
    const gridChoices = await page.evaluate(() => [...document.querySelectorAll("#__nativeModePicker [data-native-mode-choice]")]
      .map((c) => [c.dataset.nativeModeChoice, c.getAttribute("aria-checked"), c.innerText.replace("✓", "").trim()]));
    assert.deepEqual(gridChoices, ["rule", "global", "direct"].map((m) => [m, m === "global" ? "true" : "false", modeTexts[language][m][0]]));
    if (language === "zh") await productScreenshot(page, "mode-sheet-grid");
    await page.click('#__nativeModePicker [data-native-mode-choice="direct"]');
    await waitFor(async () => (await shownMode(page)).grid === "direct" && session.settings().mode === "direct", { what: "direct stored and drawn" });
    assert.equal((await shownMode(page)).gridLabel, modeTexts[language].direct[0]);
    if (language === "zh") await productScreenshot(page, "mode-grid-direct");

    // Home and the route page follow without asking again.
    await page.evaluate(() => (location.hash = "#/home"));
    await expectHomeMode(session, language, "direct");
    if (language === "zh") await productScreenshot(page, "mode-home-direct");
    await page.evaluate(() => (location.hash = "#/route"));
    await waitFor(async () => (await shownMode(page)).chip === modeTexts[language].direct[0], { what: "the route page's chip" });
    if (language === "zh") await productScreenshot(page, "mode-route-direct");

    // A change made elsewhere (here straight to the host) shows once the window is focused again.
    await session.call("updateConfig", [{ mode: "rule" }]);
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await waitFor(async () => (await shownMode(page)).chip === modeTexts[language].rule[0], { what: "the chip after an outside change" });
    await page.evaluate(() => (location.hash = "#/home"));
    await expectHomeMode(session, language, "rule");
    assert.deepEqual(session.errors, []);
  });
}

test("a remembered node that left the refreshed subscription is replaced on home, in the list and in the connect, and the user is told", async (t) => {
  const node = await startNodeListener();
  t.after(node.stop);
  const at = `127.0.0.1:${node.port}`;
  // The provider's subscription before (with HK 01) and after the refresh (without it).
  const before = await startPanel({ args: ["--node", `HK 01=${at}`, "--node", `JP 02=${at}`, "--node", `SG 03=${at}`] });
  t.after(before.stop);
  const session = await startProduct({
    // On the build's fallback address, which the subscription address is written to.
    panelArgs: ["--port", "38080", "--node", `JP 02=${at}`, "--node", `SG 03=${at}`],
    prepare: async (host, panel, data) => {
      const { callHost } = await import("./support/screens.mjs");
      await callHost(host, "updateConfig", [subscribeUrl(before, await login(before))]);
      await callHost(host, "setProxy", [{ group: "SELECT", name: "HK 01" }]);
    },
  });
  t.after(session.stop);
  const { page, host } = session;
  const cardName = () => page.locator("[data-node-card] .node-card-name").innerText();
  await waitFor(async () => (await cardName()) === "HK 01", { what: "home showing HK 01" });

  // The route page's refresh downloads the new subscription.
  await page.evaluate(() => (location.hash = "#/route"));
  await page.getByRole("button", { name: "刷新" }).click();
  await host.waitForLog(/native\.setProxy\.replaced: from=HK 01 to=JP 02/);
  await page.locator(".node-row.is-selected", { hasText: "JP 02" }).waitFor();
  assert.deepEqual(await page.locator(".node-row-name").allInnerTexts(), ["JP 02", "SG 03"]);
  assert.equal(session.settings().lastSelectedProxyName, "JP 02");

  await page.evaluate(() => (location.hash = "#/home"));
  const note = page.locator('[data-state-note="node-replaced"]');
  await note.getByText("“HK 01”已不在订阅中，已为你切换到“JP 02”").waitFor();
  await waitFor(async () => (await cardName()) === "JP 02", { what: "home showing JP 02" });
  assert.equal(await page.evaluate(() => localStorage.getItem("__nativeLastSelectedProxy")), "JP 02");
  assert.equal(await page.locator(".toast").count(), 0, "the refresh itself went through");
  await productScreenshot(page, "node-replaced-home");

  // Connect checks and uses the node home shows.
  await page.locator("[data-connect-button]").click();
  await host.waitForLog(/native\.startProxy\.ok/, { limitMs: 30000 });
  assert.match(host.logText(), /native\.proxy\.health: available=true .* node=JP 02/);
  assert.doesNotMatch(host.logText(), /native\.proxy\.health: .* node=HK 01/);
  assert.equal(await cardName(), "JP 02");
  // The note stays until dismissed.
  await note.waitFor();
  await note.getByRole("button", { name: "知道了" }).click();
  await note.waitFor({ state: "detached" });
});

test("after the core gave up, home says why until the user acts, and a dismissed note stays away", async (t) => {
  const node = await startNodeListener();
  t.after(node.stop);
  const session = await startProduct({
    panelArgs: ["--node", `HK 01=127.0.0.1:${node.port}`],
    prepare: async (host, panel, data) => {
      const { callHost } = await import("./support/screens.mjs");
      await callHost(host, "updateConfig", [subscribeUrl(panel, data)]);
    },
  });
  t.after(session.stop);
  const { page, host } = session;
  const note = page.locator('[data-state-note="connection-lost"]');
  const status = page.locator(".hero .status");
  const connectAndKill = async () => {
    await page.locator("[data-connect-button]").click();
    await waitFor(() => session.settings().proxyEnabled === true, { what: "connected", limitMs: 30000 });
    await page.locator(".hero .status.is-on").waitFor();
    assert.equal(await note.count(), 0, "the tap on connect put the note away");
    // The core killed whenever it runs, until the watch gives up.
    const from = host.logText().length;
    while (!/native\.mihomo\.watch\.cleared/.test(host.logText().slice(from))) {
      spawnSync("/usr/bin/pkill", ["-9", "-f", `${host.home}/.*config.yaml`]);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  };

  await connectAndKill();
  await note.getByText("代理核心已停止，连接已断开").waitFor();
  assert.match(await note.innerText(), /代理核心无法重新启动/);
  await status.filter({ hasText: "未连接" }).waitFor();
  await productScreenshot(page, "connection-lost-home");
  // Said once, by home, not again in the page script's passing toast; still
  // said after another screen.
  assert.match(host.logText(), /native\.proxyState: core-stopped/);
  assert.notEqual(await page.evaluate(() => document.getElementById("__nativeStateToast")?.textContent), "连接已断开");
  await page.evaluate(() => (location.hash = "#/me"));
  await page.locator("#__nativeSettingsGrid").waitFor();
  await page.evaluate(() => (location.hash = "#/home"));
  await note.waitFor();

  // Tapping connect is acting on it: the note goes, and the connect brings the core back.
  await connectAndKill();
  await note.waitFor();
  await note.getByRole("button", { name: "知道了" }).click();
  await note.waitFor({ state: "detached" });
  await page.evaluate(() => (location.hash = "#/me"));
  await page.evaluate(() => (location.hash = "#/home"));
  await page.locator("[data-connect-button]").waitFor();
  assert.equal(await note.count(), 0);
});

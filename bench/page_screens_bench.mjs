// Figures of the page script's screens in Chromium, against the fixture
// front-end and a real lumox-headless:
// - the node picker with 10,000 nodes, from the tap on the node-line card to
//   the first frame drawn after it, and to the frame after its last row
//   (medians of 20 openings);
// - a mutation storm, the front-end re-rendering its account screen 1,000
//   times in a second, against the grid installations it causes.
// Measures only; the exit status does not depend on a goal.
import { launchBrowser, openPage, startHost, startPageServer } from "../tests/browser/support/harness.mjs";
import { fixtureRoutes } from "../tests/browser/support/screens.mjs";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function pickerFigure(page) {
  await page.evaluate(() => {
    const names = Array.from({ length: 10000 }, (_, index) => `🇯🇵 日本 ${String(index + 1).padStart(5, "0")}`);
    window.__nativeKnownProxyNames = names;
    document.querySelector(".card .node-name").textContent = names[0];
  });
  const times = [];
  for (let run = 0; run < 20; run += 1) {
    times.push(await page.evaluate(async () => {
      const started = performance.now();
      document.querySelector(".card").click();
      while (!document.querySelector("#__nativeProxyPicker [data-native-proxy-name]")) {
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      const firstFrame = performance.now() - started;
      while (document.querySelectorAll("#__nativeProxyPicker [data-native-proxy-name]").length !== 10000) {
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      const allRows = performance.now() - started;
      document.getElementById("__nativeProxyPicker").remove();
      return { firstFrame, allRows };
    }));
  }
  const first = times.map((time) => time.firstFrame);
  return { median: median(first), worst: Math.max(...first), allRows: median(times.map((time) => time.allRows)) };
}

async function stormFigure(page) {
  await page.waitForFunction(() => document.getElementById("__nativeSettingsGrid"), null, { timeout: 10000 });
  // Let the start-up's periodic installations finish first.
  await page.waitForTimeout(3500);
  return page.evaluate(async () => {
    const inserts = [];
    const runs = [];
    const observer = new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) if (node.id === "__nativeSettingsGrid") inserts.push(performance.now());
      }
    });
    observer.observe(document.body, { childList: true, subtree: true });
    let lastRun = window.__nativeSettingsGridLastInstallAt;
    const watch = setInterval(() => {
      if (window.__nativeSettingsGridLastInstallAt !== lastRun) {
        lastRun = window.__nativeSettingsGridLastInstallAt;
        runs.push(performance.now());
      }
    }, 2);
    const started = performance.now();
    // One re-render per millisecond: each timer turn catches up with the clock.
    for (let render = 0; render < 1000;) {
      const due = Math.min(1000, Math.floor(performance.now() - started) + 1);
      for (; render < due; render += 1) window.__fixture.render();
      await new Promise((resolve) => setTimeout(resolve, 1));
    }
    const stormMs = performance.now() - started;
    const settleUntil = performance.now() + 1500;
    while (performance.now() < settleUntil) await new Promise((resolve) => setTimeout(resolve, 20));
    clearInterval(watch);
    observer.disconnect();
    const during = (times) => times.filter((time) => time - started <= stormMs).length;
    return {
      stormMs,
      runs: runs.length,
      runsDuring: during(runs),
      inserts: inserts.length,
      insertsDuring: during(inserts),
      backAfterMs: inserts.length ? inserts[inserts.length - 1] - (started + stormMs) : null,
      gridPresent: Boolean(document.getElementById("__nativeSettingsGrid")),
    };
  });
}

const stops = [];
try {
  const server = await startPageServer({ routes: fixtureRoutes });
  stops.push(server.stop);
  const host = await startHost();
  stops.push(host.stop);
  const browser = await launchBrowser();
  stops.push(() => browser.close());
  const initScripts = ['localStorage.setItem("umi_locale", "en");'];

  const home = await openPage(browser, host, { initScripts, url: server.url + "/screens.html#/" });
  const picker = await pickerFigure(home.page);
  await home.context.close();

  const account = await openPage(browser, host, { initScripts, url: server.url + "/screens.html#/account" });
  const storm = await stormFigure(account.page);
  await account.context.close();

  const goal = 300;
  console.log("\nPage screens in Chromium (fixture front-end, real lumox-headless)");
  console.log(`picker, 10,000 nodes, tap to first frame   median ${picker.median.toFixed(1)} ms, worst of 20 ${picker.worst.toFixed(1)} ms   goal < ${goal} ms  ${picker.median < goal ? "yes" : "NO"}`);
  console.log(`picker, all 10,000 rows in the list and drawn  median ${picker.allRows.toFixed(1)} ms`);
  const windows = Math.max(1, Math.ceil(storm.stormMs / 500));
  console.log(`mutation storm, 1,000 re-renders in ${storm.stormMs.toFixed(0)} ms: ${storm.runs} installation run(s) ` +
    `(${storm.runsDuring} during the storm), ${storm.inserts} grid insert(s) (${storm.insertsDuring} during); ` +
    `at most one per 500 ms window (${windows} windows): ${storm.runsDuring <= windows && storm.runs <= windows + 1 ? "yes" : "NO"}; ` +
    `native grid back ${storm.backAfterMs === null ? "never" : storm.backAfterMs.toFixed(0) + " ms"} after the last re-render`);
} finally {
  for (const stop of stops.reverse()) await stop().catch(() => {});
}

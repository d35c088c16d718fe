// Page-script figures in Chromium, printed by scripts/bench:
// - start-up: parsing and running the injected page script at document start
//   (from the init script before it to the one after it, so the bootstrap
//   has returned), against the same gap with an empty script between;
// - a fetch of the panel's configuration through the page script and the
//   native relay (page -> lumox-headless -> stand-in panel -> page) against
//   the same fetch made directly by the browser (web security off for that).
//   The same pair is also measured against a node http server answering the
//   same path, whose answers leave without the stand-in panel's own delay on
//   kept-alive connections, so that the relay's own cost shows.
// Rounds alternate the two sides so that a passing load falls on both.
// Measures only: the exit status does not depend on a goal.
import { launchBrowser, openPage, pageScript, startHost, startPageServer, startPanel } from "../tests/browser/support/harness.mjs";

const startupLoads = 30;
const fetchRounds = 10;
const fetchesPerRound = 50;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const markBefore = "window.__benchBefore = performance.now();";
const markAfter = "window.__benchAfter = performance.now();";

async function startupGaps(browser, host, url, script) {
  const { context, page } = await openPage(browser, host, { pageScript: false, initScripts: [markBefore, script, markAfter] });
  const gaps = [];
  for (let i = 0; i < startupLoads; i += 1) {
    await page.goto(url);
    gaps.push(await page.evaluate(() => window.__benchAfter - window.__benchBefore));
  }
  await context.close();
  return gaps;
}

const configPath = "/api/v1/guest/comm/config";
const panel = await startPanel();
const server = await startPageServer({
  routes: { [configPath]: { type: "application/json", body: JSON.stringify({ status: "success", data: { app_url: "x" } }) } },
});
const host = await startHost();
const browser = await launchBrowser({ args: ["--disable-web-security"] });
try {
  const withScript = [];
  const empty = [];
  for (let round = 0; round < 3; round += 1) {
    withScript.push(...await startupGaps(browser, host, server.url + "/", pageScript()));
    empty.push(...await startupGaps(browser, host, server.url + "/", ";"));
  }
  const startupMs = median(withScript) - median(empty);

  const fetchPair = async (base) => {
    const { context, page } = await openPage(browser, host, {
      url: server.url + "/",
      apiBase: base,
      initScripts: ["window.__platformFetch = window.fetch.bind(window);"],
    });
    const timeFetches = (direct) => page.evaluate(async ({ direct, base, path, count }) => {
      const fetchOnce = direct ? () => window.__platformFetch(base + path) : () => window.fetch(path);
      const start = performance.now();
      for (let i = 0; i < count; i += 1) {
        const response = await fetchOnce();
        if (!response.ok) throw new Error("HTTP " + response.status);
        await response.text();
      }
      return (performance.now() - start) / count;
    }, { direct, base, path: configPath, count: fetchesPerRound });
    await timeFetches(true);
    await timeFetches(false);
    const relayed = [];
    const direct = [];
    for (let round = 0; round < fetchRounds; round += 1) {
      const order = round % 2 ? [false, true] : [true, false];
      for (const side of order) (side ? direct : relayed).push(await timeFetches(side));
    }
    await context.close();
    return { relayMs: median(relayed), directMs: median(direct) };
  };
  const fetchRow = (label, { relayMs, directMs }) => {
    const ratio = relayMs / directMs;
    console.log(`${label.padEnd(42)} ${relayMs.toFixed(2)} ms / ${directMs.toFixed(2)} ms = ${ratio.toFixed(2)}x` +
      `   goal < 2x   ${ratio < 2 ? "yes" : "NO"}`);
  };
  const viaPanel = await fetchPair(panel.url);
  const viaNode = await fetchPair(server.url);

  console.log(`\nPage script in Chromium (medians: start-up of ${withScript.length} loads; fetches of ${fetchRounds} rounds of ${fetchesPerRound})`);
  console.log(`start-up at document start, parse + run    ${startupMs.toFixed(2)} ms   goal < 5 ms   ${startupMs < 5 ? "yes" : "NO"}` +
    `   (gap ${median(withScript).toFixed(2)} ms with the script, ${median(empty).toFixed(2)} ms without)`);
  fetchRow("fetch, relay / direct, stand-in panel", viaPanel);
  fetchRow("fetch, relay / direct, node http server", viaNode);
} finally {
  await browser.close();
  await host.stop();
  await server.stop();
  await panel.stop();
}

// Front-end figures in Debian's Chromium (420 x 560, against the stand-in
// panel and the desktop double of the browser tests):
//   - first render of home: from the end of index.html's response to the
//     connect button being in the document and painted;
//   - the route page with 10,000 nodes: from opening it to its rows painted;
//   - scrolling that list one screen every frame: frame intervals;
//   - the bundle: all JavaScript and CSS of dist, gzipped.
// Usage: node bench/frontend_bench.mjs [BUILD_DIR]  (default build)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

process.env.LUMOX_BUILD_DIR = process.argv[2] || process.env.LUMOX_BUILD_DIR || 'build';
const { demoLogin, distDir, openPage, startAll } = await import('../tests/browser/support/frontend_harness.mjs');

const RUNS = 15;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];

function bundleBytes() {
  let raw = 0;
  let gzipped = 0;
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const file = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (/\.(js|css)$/.test(entry.name)) {
        const bytes = fs.readFileSync(file);
        raw += bytes.length;
        gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
      }
    }
  };
  walk(distDir);
  return { raw, gzipped };
}

// Records, from the first script of the page on, when the selector first
// matches, and the next animation frame after that (the paint).
function watchFor(selector) {
  window.__seenAt = null;
  const check = () => {
    if (window.__seenAt === null && document.querySelector(selector)) {
      const found = performance.now();
      requestAnimationFrame(() => {
        window.__seenAt = found;
        window.__paintedAt = performance.now();
      });
      return true;
    }
    return false;
  };
  new MutationObserver((_, observer) => {
    if (check()) observer.disconnect();
  }).observe(document, { childList: true, subtree: true });
}

const env = await startAll();
try {
  const storage = await demoLogin(env.panel.port);

  const homeTimes = [];
  for (let run = 0; run < RUNS; run += 1) {
    const { page, context } = await openPage(env.browser, env.site, { storage, hash: '#/home' });
    await context.addInitScript(watchFor, '[data-connect-button]');
    await page.reload();
    await page.waitForFunction(() => window.__paintedAt);
    homeTimes.push(
      await page.evaluate(() => window.__paintedAt - performance.getEntriesByType('navigation')[0].responseEnd),
    );
    await context.close();
  }

  const routeTimes = [];
  const frameIntervals = [];
  for (let run = 0; run < 5; run += 1) {
    const { page, context } = await openPage(env.browser, env.site, {
      storage,
      hash: '#/home',
      desktop: { nodes: 10000, delay: 0 },
    });
    await page.locator('[data-node-card] .delay').waitFor();
    routeTimes.push(
      await page.evaluate(
        () =>
          new Promise((resolve) => {
            const started = performance.now();
            location.hash = '#/route';
            const poll = () => {
              if (document.querySelectorAll('.node-row').length > 5) {
                requestAnimationFrame(() => resolve(performance.now() - started));
              } else requestAnimationFrame(poll);
            };
            poll();
          }),
      ),
    );
    // Scroll once the page's own refresh of the list has landed.
    await page.waitForFunction(() => window.__calls.filter((call) => call[0] === 'getServers').length >= 2);
    await page.locator('.route-tools .icon-button:not(.is-spinning)').waitFor();
    frameIntervals.push(
      ...(await page.evaluate(
        () =>
          new Promise((resolve) => {
            const list = document.querySelector('.virtual-list');
            const intervals = [];
            let last = performance.now();
            let frames = 0;
            const step = (now) => {
              intervals.push(now - last);
              last = now;
              list.scrollTop += list.clientHeight;
              frames += 1;
              if (frames < 240 && list.scrollTop + list.clientHeight < list.scrollHeight) requestAnimationFrame(step);
              else resolve(intervals.slice(1));
            };
            requestAnimationFrame(step);
          }),
      )),
    );
    await context.close();
  }

  const bundle = bundleBytes();
  const ms = (value) => `${value.toFixed(1)} ms`;
  const slowFrames = frameIntervals.filter((interval) => interval > 1000 / 60 + 8).length;
  const rows = [
    ['measure', 'measured', 'goal', 'met'],
    [`home first render (median of ${RUNS})`, ms(median(homeTimes)), '< 300 ms', median(homeTimes) < 300 ? 'yes' : 'NO'],
    ['route page, 10,000 nodes (median of 5)', ms(median(routeTimes)), '< 300 ms', median(routeTimes) < 300 ? 'yes' : 'NO'],
    [
      `scroll frames (${frameIntervals.length}): median / p95 / max`,
      `${ms(median(frameIntervals))} / ${ms(percentile(frameIntervals, 0.95))} / ${ms(Math.max(...frameIntervals))}`,
      'no dropped frame',
      slowFrames === 0 ? 'yes' : `NO (${slowFrames} over 24.7 ms)`,
    ],
    [
      'bundle, JS + CSS gzipped',
      `${(bundle.gzipped / 1024).toFixed(1)} KB (${(bundle.raw / 1024).toFixed(1)} KB raw)`,
      '<= 150 KB',
      bundle.gzipped <= 150 * 1024 ? 'yes' : 'NO',
    ],
  ];
  const widths = rows[0].map((_, column) => Math.max(...rows.map((row) => row[column].length)));
  console.log('\nFront-end in Chromium (420 x 560)');
  for (const row of rows) console.log(row.map((cell, column) => cell.padEnd(widths[column])).join('  ').trimEnd());
  console.log(`Load average at the end (1/5/15 min): ${os.loadavg().map((load) => load.toFixed(2)).join(' ')}`);
} finally {
  await env.stop();
}

// Home while connected, with every part real: the built front-end and the
// page script in Chromium, the headless host with the stand-in core, the
// stand-in panel. Bytes sent through the core's proxy port make the speed and
// the session's data move; the stream follows the window's and the page's
// visibility and ends with the connection.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { launchBrowser, openPage, startHost, startPanel, waitFor } from './support/harness.mjs';
import { demoLogin, screenshot, startSite } from './support/frontend_harness.mjs';
import { callHost } from './support/screens.mjs';

const httpProxyPort = 33210;
const chunk = Buffer.alloc(256 * 1024, 'x');

let panel;
let site;
let host;
let browser;
let download;
before(async () => {
  panel = await startPanel();
  site = await startSite(panel.port);
  host = await startHost();
  browser = await launchBrowser();
  // Where the traffic goes: a plain server answering 256 KB to every request.
  download = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': chunk.length });
    response.end(chunk);
  });
  await new Promise((resolve) => download.listen(0, '127.0.0.1', resolve));
});
after(async () => {
  await browser?.close();
  await host?.stop();
  await site?.stop();
  await panel?.stop();
  await new Promise((resolve) => (download ? download.close(resolve) : resolve()));
});

// One request through the core's HTTP proxy port, read to its end.
function fetchThroughProxy() {
  const url = `http://127.0.0.1:${download.address().port}/data`;
  return new Promise((resolve, reject) => {
    const request = http.get({ host: '127.0.0.1', port: httpProxyPort, path: url, headers: { Host: new URL(url).host } }, (response) => {
      let length = 0;
      response.on('data', (data) => (length += data.length));
      response.on('end', () => resolve(length));
    });
    request.on('error', reject);
  });
}

const meter = (page) => page.locator('[data-traffic-meter]');
const side = (page, direction) => meter(page).locator(`[data-direction="${direction}"]`);
const text = (page, direction, part) => side(page, direction).locator(part).innerText();

// The bytes a shown amount stands for ("本次 1.25 MB", "1.25 MB/s" -> 1310720).
function bytesOf(shown) {
  const match = /([\d.]+) (B|KB|MB|GB)/.exec(shown);
  assert.ok(match, `no amount in ${shown}`);
  return Number(match[1]) * 1024 ** ['B', 'KB', 'MB', 'GB'].indexOf(match[2]);
}

test('home shows the speeds and the session data while connected, and the stream follows what is seen', async () => {
  const storage = await demoLogin(panel.port);
  await callHost(host, 'updateConfig', [
    `${panel.url}/api/v1/client/subscribe?token=${encodeURIComponent(storage.token)}&flag=clash.meta`,
  ]);
  const seed = `(() => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [key, value] of Object.entries(${JSON.stringify({ ...storage, umi_locale: 'zh-CN' })})) localStorage.setItem(key, value);
  })();`;
  const { page, context } = await openPage(browser, host, { apiBase: panel.url, initScripts: [seed] });
  await context.setDefaultTimeout(30000);
  await page.setViewportSize({ width: 420, height: 560 });
  await page.goto(site.url);

  const connect = page.locator('[data-connect-button]');
  await connect.waitFor();
  assert.equal(await meter(page).count(), 0, 'nothing to show before connecting');
  await connect.click();
  await page.locator('.status', { hasText: '已连接' }).waitFor();
  await meter(page).waitFor();
  assert.equal(await text(page, 'down', '.meter-speed strong'), '0 B/s');
  assert.equal(await text(page, 'down', '.meter-session'), '本次 0 B');
  assert.equal(await text(page, 'up', '.meter-session'), '本次 0 B');
  assert.deepEqual(await meter(page).locator('.meter-side').evaluateAll((sides) => sides.map((s) => s.getAttribute('aria-label'))), ['上传', '下载']);
  await host.waitForLog(/native\.traffic\.open/);

  // Traffic through the proxy moves both numbers; keep it flowing for the
  // screenshot.
  let flowing = true;
  const flow = (async () => {
    while (flowing) await fetchThroughProxy();
  })();
  await waitFor(async () => bytesOf(await text(page, 'down', '.meter-session')) >= chunk.length, {
    limitMs: 20000,
    what: 'the session data to count the download',
  });
  await waitFor(async () => bytesOf(await text(page, 'down', '.meter-speed strong')) > 0, { limitMs: 20000, what: 'a download speed' });
  assert.match(await text(page, 'down', '.meter-speed strong'), /^[\d.]+ (B|KB|MB|GB)\/s$/);
  assert.ok(bytesOf(await text(page, 'up', '.meter-session')) > 0, 'the requests went up');
  await screenshot(page, 'home-connected-traffic');
  flowing = false;
  await flow;
  const counted = bytesOf(await text(page, 'down', '.meter-session'));

  // The window hidden: the native side stops the stream by itself.
  host.send({ op: 'window', visible: false });
  await host.waitForLog(/native\.traffic\.stop: hidden/);
  host.send({ op: 'window', visible: true });
  await waitFor(() => (host.logText().match(/native\.traffic\.open/g) || []).length === 2, { what: 'the stream again' });

  // The page hidden: the front-end stops watching, and watches again once shown.
  const setVisibility = (state) =>
    page.evaluate((value) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => value });
      document.dispatchEvent(new Event('visibilitychange'));
    }, state);
  await setVisibility('hidden');
  await host.waitForLog(/native\.bridge\.call: watchTraffic \[false\][\s\S]*native\.traffic\.stop: page/);
  await setVisibility('visible');
  await waitFor(() => (host.logText().match(/native\.traffic\.open/g) || []).length === 3, { what: 'the stream once shown' });
  assert.ok(bytesOf(await text(page, 'down', '.meter-session')) >= counted, 'the session data is kept');

  // Disconnecting ends the stream and takes the meter away.
  await connect.click();
  await page.locator('.status', { hasText: '未连接' }).waitFor();
  await host.waitForLog(/native\.traffic\.stop: disconnected/);
  await meter(page).waitFor({ state: 'detached' });
  await context.close();
});

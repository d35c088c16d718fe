// Runs the built front-end (<build>/resources/dist) in Debian's Chromium
// against the real stand-in panel: a small local server serves dist and
// forwards "/api" to the panel, as the desktop shell's request path does,
// and a test double stands in for the shell's `window.clash` and `__lumox`.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const buildDir = path.resolve(repo, process.env.LUMOX_BUILD_DIR || 'build');
export const distDir = path.join(buildDir, 'resources/dist');
export const screenshotDir = path.join(buildDir, 'screenshots/frontend');
export const DEMO_EMAIL = 'alice@example.com';
export const DEMO_PASSWORD = 'lumox-demo';

// The stand-in panel on a port of its choosing; resolves once it listens.
export function startPanel(extraOptions = []) {
  const binary = path.join(buildDir, 'bin/lumox-standin-panel');
  const child = spawn(binary, ['--port', '0', ...extraOptions], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the stand-in panel did not report its port')), 10000);
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`the stand-in panel exited with ${code}`)));
    readline.createInterface({ input: child.stdout }).once('line', (line) => {
      clearTimeout(timer);
      const { port } = JSON.parse(line);
      resolve({
        port,
        stop: () =>
          new Promise((done) => {
            if (child.exitCode !== null) return done();
            child.removeAllListeners('exit');
            child.once('exit', () => done());
            child.kill('SIGTERM');
          }),
      });
    });
  });
}

const mimeTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

// Serves dist and forwards every "/api" request, unchanged, to the panel.
export function startSite(panelPort) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    if (url.pathname.startsWith('/api/')) {
      const forwarded = http.request(
        { host: '127.0.0.1', port: panelPort, method: request.method, path: request.url, headers: request.headers },
        (answer) => {
          response.writeHead(answer.statusCode, answer.headers);
          answer.pipe(response);
        },
      );
      forwarded.on('error', () => {
        response.writeHead(502);
        response.end();
      });
      request.pipe(forwarded);
      return;
    }
    const file = path.join(distDir, url.pathname === '/' ? 'index.html' : path.normalize(url.pathname));
    if (!file.startsWith(distDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': mimeTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, stop: () => new Promise((done) => server.close(done)) });
    });
  });
}

// The desktop shell's interfaces, recording every call in window.__calls.
// `options.nodes` is the number of nodes the core lists (names made up of a
// region and a number), `options.current` the selected one, and
// `options.connectError` the message a connect fails with, and
// `options.core` the kind of core getCoreInfo reports (none: no getCoreInfo).
// `options.latencies` gives the shell a testDelay: by node name the answer
// of its delay test (milliseconds, or "timeout" / "error"; a node not named
// answers "error"); with `options.holdDelays` every answer waits for
// window.__releaseDelays(). `options.deadNodes`: a connect while one of them
// is selected fails with NODE_UNAVAILABLE.
function installDesktopDouble(options) {
  const regions = ['🇭🇰 香港', '🇯🇵 日本', '🇸🇬 新加坡', '🇺🇸 美国', '🇹🇼 台湾', '🇰🇷 韩国', '🇩🇪 德国', '🇬🇧 英国'];
  const names = [];
  for (let i = 0; i < options.nodes; i += 1) {
    names.push(`${regions[i % regions.length]} ${String(i + 1).padStart(options.nodes > 99 ? 4 : 2, '0')}`);
  }
  const proxies = {
    DIRECT: { name: 'DIRECT', type: 'Direct', history: [] },
    '剩余流量：187.5 GB': { name: '剩余流量：187.5 GB', type: 'Vless', history: [] },
  };
  names.forEach((name, index) => {
    proxies[name] = { name, type: 'Vless', history: index % 7 === 3 ? [] : [{ time: '', delay: 40 + ((index * 37) % 400) }] };
  });
  const group = (name) => ({ name, type: 'Selector', all: ['剩余流量：187.5 GB', ...names], now: options.current ?? names[0] ?? '' });
  // `options.siteGroup`: the core's map of a panel that names its main group
  // after its site, as the core lists it in GLOBAL, without the shell's "SELECT".
  const mainGroup = options.siteGroup ?? 'Lumox';
  proxies[mainGroup] = group(mainGroup);
  if (options.siteGroup) proxies.GLOBAL = { ...group('GLOBAL'), all: ['DIRECT', mainGroup, ...names] };
  else proxies.SELECT = group('SELECT');
  const state = {
    proxyEnabled: false,
    mode: options.mode ?? 'rule',
    autoLaunch: false,
    tun: false,
    connectError: options.connectError ?? '',
  };
  const calls = [];
  window.__calls = calls;
  window.__desktop = state;
  const answer = (value) => new Promise((resolve) => setTimeout(() => resolve(value), options.delay ?? 10));
  const settings = () => ({ mode: state.mode, autoLaunch: state.autoLaunch, tun: state.tun, proxyEnabled: state.proxyEnabled });
  window.clash = {
    httpProxyPort: 33210,
    socks5ProxyPort: 33211,
    getConfig: () => {
      calls.push(['getConfig']);
      return answer({ httpProxyPort: 33210, socks5ProxyPort: 33211, localApiPort: 33212, platform: 'darwin', ...settings() });
    },
    getServers: () => {
      calls.push(['getServers']);
      return answer(JSON.parse(JSON.stringify(proxies)));
    },
    setProxy: (...args) => {
      calls.push(['setProxy', ...args]);
      const [groupName, name] = args;
      if (!proxies[groupName] || !names.includes(name)) return answer(false);
      proxies[groupName].now = name;
      if (groupName !== 'GLOBAL') for (const key of [mainGroup, 'SELECT']) if (proxies[key]) proxies[key].now = name;
      return answer(true);
    },
    startProxy: async () => {
      calls.push(['startProxy']);
      await answer(null);
      if (state.connectError) throw new Error(state.connectError);
      if ((options.deadNodes || []).includes(proxies[mainGroup].now)) throw new Error('NODE_UNAVAILABLE');
      state.proxyEnabled = true;
      return true;
    },
    closeProxy: () => {
      calls.push(['closeProxy']);
      state.proxyEnabled = false;
      return answer(true);
    },
    updateConfig: async (arg) => {
      calls.push(['updateConfig', arg]);
      if (typeof arg === 'string' && options.subscribeError) {
        await answer(null);
        throw new Error(options.subscribeError);
      }
      if (arg && typeof arg === 'object' && arg.mode) state.mode = arg.mode;
      return answer(true);
    },
  };
  const heldDelays = [];
  window.__releaseDelays = () => heldDelays.splice(0).forEach((release) => release());
  const testDelay = async (list) => {
    calls.push(['testDelay', list]);
    if (options.holdDelays) await new Promise((resolve) => heldDelays.push(resolve));
    await answer(null);
    return list.map((name) => {
      const value = options.latencies[name] ?? 'error';
      return typeof value === 'number' ? { name, delay: value } : { name, delay: 0, failure: value };
    });
  };
  window.__lumox = {
    ...(options.latencies ? { testDelay } : {}),
    ...(options.core ? { getCoreInfo: () => { calls.push(['getCoreInfo']); return answer({ kind: options.core, version: '' }); } } : {}),
    getSettings: () => {
      calls.push(['getSettings']);
      return answer(settings());
    },
    setTun: (enabled) => {
      calls.push(['setTun', enabled]);
      state.tun = Boolean(enabled);
      return answer(settings());
    },
    setAutoLaunch: (arg) => {
      calls.push(['setAutoLaunch', arg]);
      state.autoLaunch = Boolean(arg && arg.openAtLogin);
      return answer(settings());
    },
  };
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
}

// A new 420 x 560 page with the desktop double installed before any script
// of the front-end runs. `storage` entries are put into local storage first.
// `locale` is the browser's language, which the front-end follows when
// nothing is stored.
export async function openPage(browser, site, { desktop = {}, storage = {}, colorScheme = 'light', hash = '', locale = 'zh-CN' } = {}) {
  const context = await browser.newContext({ viewport: { width: 420, height: 560 }, colorScheme, locale });
  await context.addInitScript(installDesktopDouble, { nodes: 12, ...desktop });
  await context.addInitScript((entries) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, storage);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${site.url}${hash}`);
  return { page, context, errors };
}

// Logs the demo account in on the panel directly and gives the storage a
// signed-in front-end starts from.
export async function demoLogin(panelPort) {
  const response = await fetch(`http://127.0.0.1:${panelPort}/api/v1/passport/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ email: DEMO_EMAIL, password: DEMO_PASSWORD }),
  });
  const { data } = await response.json();
  return { token: data.token, auth_data: data.auth_data, authorization: data.auth_data, is_admin: '0' };
}

export async function calls(page, name) {
  const all = await page.evaluate(() => window.__calls);
  return name ? all.filter((call) => call[0] === name) : all;
}

export async function screenshot(page, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: path.join(screenshotDir, `${name}.png`) });
}

// Everything one test file needs: panel, site and browser, stopped at the end.
export async function startAll(panelOptions = []) {
  const panel = await startPanel(panelOptions);
  const site = await startSite(panel.port);
  const browser = await launchBrowser();
  return {
    panel,
    site,
    browser,
    async stop() {
      await browser.close();
      await site.stop();
      await panel.stop();
    },
  };
}

// A person's path through the real app, with the real front-end and page
// script, the stand-in panel and core, and the real desktop settings
// programs: log in, pick a node, connect, change the mode, disconnect, quit;
// a crash while connected; quitting by SIGTERM, over and over.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { DesktopApp } from './support/app.mjs';
import { colours, logIn, near, pressConnect, screen, startDefaultPanel } from './support/person.mjs';
import {
  binDir, coresOf, corePortsListening, curlThroughProxy, getThroughProxy, gnomeProxy, kdeProxy, makeDesktop, makeTempFolder,
  proxyOff, proxyOnGnome, proxyOnKde, readLog, refusableResources, resourcesDir, runtimePlaintextLeft, startOriginServer,
  waitFor,
} from './support/world.mjs';

function settingsOf(desktop) {
  return JSON.parse(fs.readFileSync(path.join(desktop.dataFolder, 'lumox-local.json'), 'utf8'));
}

// Everything a quit must leave behind: no proxy, no core, no plaintext, no
// listening core port.
function assertAllClear(desktop) {
  assert.ok(proxyOff(desktop), JSON.stringify({ gnome: gnomeProxy(desktop), kde: kdeProxy(desktop) }));
  assert.equal(settingsOf(desktop).proxyEnabled, false);
  assert.deepEqual(coresOf(desktop), []);
  assert.deepEqual(runtimePlaintextLeft(desktop), []);
  assert.deepEqual(corePortsListening(), []);
}

async function world(t) {
  const desktop = makeDesktop(makeTempFolder('person'));
  const panel = await startDefaultPanel();
  const apps = [];
  const launch = (options) => {
    const app = new DesktopApp(desktop, options).launch();
    apps.push(app);
    return app;
  };
  t.after(async () => {
    for (const app of apps) if (app.running) await app.stop('SIGKILL');
    for (const core of coresOf(desktop)) process.kill(core.pid, 'SIGKILL');
    await panel.stop();
  });
  t.after(() => { if (t.passed === false) t.diagnostic(`diagnostic log:\n${readLog(desktop)}`); });
  return { desktop, panel, launch };
}

test('log in, pick a node, connect, change the mode, disconnect and quit', async (t) => {
  const origin = await startOriginServer();
  t.after(() => origin.close());
  const { desktop, launch } = await world(t);
  const app = launch();

  await logIn(app);
  app.screenshot('01-home-after-login');
  assert.match(app.log(), /native\.bridge\.call: updateConfig \["http:\\\/\\\/127\.0\.0\.1:38080\\\/api\\\/v1\\\/client\\\/subscribe\?token=\*\*\*/);

  // The node list, and a node other than the first.
  let from = app.logLength();
  await app.click(...screen.nodeLine);
  await app.waitForLog(/native\.getServers\.ok: count=\d+/, { from });
  app.screenshot('02-node-list');
  from = app.logLength();
  await app.click(...screen.pickerRow(1));
  const picked = await app.waitForLog(/native\.setProxy\.ok: group=XBoard name=/, { from });
  assert.match(picked, /name=🇯🇵 日本 02, 大阪$/);
  // Picking goes back to the home screen, which asks for the nodes again
  // (at once: the front-end's own route page picks, not the page script).
  const afterPick = app.log().indexOf(picked, from) + picked.length;
  await app.waitForLog(/native\.getServers\.ok/, { from: afterPick });

  // Connect: the toast, both desktops, traffic through the core.
  const clicked = performance.now();
  from = app.logLength();
  await app.click(...screen.connectButton);
  await waitFor('the connect to finish', () => /native\.startProxy\.ok/.test(app.log().slice(from)), { intervalMs: 5 });
  const first = await getThroughProxy(origin.url);
  t.diagnostic(`connect click to the first byte through the proxy: ${(first.firstByteAt - clicked).toFixed(0)} ms`);
  assert.equal(first.body, origin.body);
  await waitFor('the dark status toast', () => near(app.pixel(...screen.toast), colours.toast, 30), { timeoutMs: 1500 });
  app.screenshot('03-connected-toast');
  assert.deepEqual(gnomeProxy(desktop), proxyOnGnome);
  assert.deepEqual(kdeProxy(desktop), proxyOnKde);
  const curl = await curlThroughProxy(origin.url, desktop);
  assert.ok(curl.ok, curl.error);
  assert.equal(curl.body, origin.body);
  assert.equal(settingsOf(desktop).proxyEnabled, true);

  // The mode: global, while the proxy stays set and working.
  from = app.logLength();
  await app.click(...screen.modeCard);
  await waitFor('the mode sheet', () => near(app.pixel(...screen.modeRuleRowFill), colours.checkedMode, 12));
  await app.click(...screen.modeChoice.global);
  await app.waitForLog(/native\.mode\.set: global/, { from });
  app.screenshot('04-global-mode');
  assert.equal(settingsOf(desktop).mode, 'global');
  assert.deepEqual(gnomeProxy(desktop), proxyOnGnome);
  assert.equal((await getThroughProxy(origin.url)).body, origin.body);

  await pressConnect(app, /native\.stopProxy\.ok/);
  app.screenshot('05-disconnected');
  assert.ok(proxyOff(desktop));
  assert.equal(settingsOf(desktop).proxyEnabled, false);

  // Connected again, then Ctrl+Q: quitting clears the proxy itself.
  await pressConnect(app, /native\.startProxy\.ok/);
  assert.equal(gnomeProxy(desktop).mode, "'manual'");
  await app.key('ctrl+q');
  assert.deepEqual(await app.exited, { code: 0, signal: null });
  assertAllClear(desktop);
  assert.ok(app.log().endsWith('native.shutdown.complete\n'));
});

// Connected on home, the window shows the live traffic beside the connect
// button; closed (hidden), nothing streams: the app stops the stream itself,
// and the page, whose document is hidden, stops watching.
test('home streams the live traffic only while the window is shown', async (t) => {
  const origin = await startOriginServer();
  t.after(() => origin.close());
  const { desktop, launch } = await world(t);
  const app = launch();
  await logIn(app);
  let from = app.logLength();
  await pressConnect(app, /native\.startProxy\.ok/);
  await app.waitForLog(/native\.traffic\.open/, { from });
  // Traffic for a few of the core's seconds, so that the picture shows it.
  const until = performance.now() + 3000;
  while (performance.now() < until) assert.equal((await getThroughProxy(origin.url)).body, origin.body);
  app.screenshot('09-home-live-traffic');

  from = app.logLength();
  execFileSync(path.join(binDir, 'lumox-test-close-window'), [await app.mainWindow()]);
  await app.waitForLog(/native\.traffic\.stop: hidden/, { from });
  await app.waitForLog(/native\.bridge\.call: watchTraffic \[false\]/, { from });

  // A second launch brings the window back, and the stream with it.
  from = app.logLength();
  const second = spawn(app.program, app.args, { env: desktop.env, stdio: 'ignore' });
  await new Promise((resolve) => second.once('exit', resolve));
  await app.waitForLog(/native\.traffic\.open/, { from });

  await app.key('ctrl+q');
  assert.deepEqual(await app.exited, { code: 0, signal: null });
  assert.match(app.log().slice(from), /native\.traffic\.stop: (shutdown|disconnected)/);
  assertAllClear(desktop);
});

// Killed while connected, the app leaves the desktops pointing at the core;
// the next start keeps that when the node still answers and clears it when
// it does not. The panel's nodes point at the panel's own port.
for (const nodeStillWorks of [true, false]) {
  test(`killed while connected, the next start ${nodeStillWorks ? 'keeps' : 'clears'} the proxy`, async (t) => {
    const { desktop, panel, launch } = await world(t);
    const first = launch();
    await logIn(first);
    await pressConnect(first, /native\.startProxy\.ok/);
    await first.stop('SIGKILL');
    assert.equal(gnomeProxy(desktop).mode, "'manual'");
    assert.equal(settingsOf(desktop).proxyEnabled, true);
    if (!nodeStillWorks) await panel.stop();

    const from = readLog(desktop).length;
    const next = launch();
    const outcome = nodeStillWorks ? /native\.proxy\.restore\.ok/ : /native\.proxy\.restore\.unavailable/;
    await next.waitForLog(outcome, { from, timeoutMs: 30000 });
    await next.mainWindow();
    next.screenshot(`06-restart-after-kill-${nodeStillWorks ? 'kept' : 'cleared'}`);
    if (nodeStillWorks) {
      assert.deepEqual(gnomeProxy(desktop), proxyOnGnome);
      assert.deepEqual(kdeProxy(desktop), proxyOnKde);
      assert.equal(settingsOf(desktop).proxyEnabled, true);
    } else {
      assert.ok(proxyOff(desktop));
      assert.equal(settingsOf(desktop).proxyEnabled, false);
    }
    assert.deepEqual(await next.stop('SIGTERM'), { code: 0, signal: null });
    assertAllClear(desktop);
  });
}


test('a core that dies while connected comes back; one that cannot is cleared; the window says so', async (t) => {
  const origin = await startOriginServer();
  t.after(() => origin.close());
  const { desktop, launch } = await world(t);
  const { resources, refuse } = refusableResources(desktop.folder);
  const app = launch({ resources });
  await logIn(app);
  await pressConnect(app, /native\.startProxy\.ok/);
  assert.equal((await getThroughProxy(origin.url)).body, origin.body);

  let [core] = coresOf(desktop);
  let from = app.logLength();
  const killed = performance.now();
  process.kill(core.pid, 'SIGKILL');
  await waitFor('traffic through a new core', async () => {
    const now = coresOf(desktop);
    if (now.length !== 1 || now[0].pid === core.pid) return false;
    return getThroughProxy(origin.url, { timeoutMs: 500 }).then((answer) => answer.body === origin.body, () => false);
  }, { timeoutMs: 10000, intervalMs: 10 });
  t.diagnostic(`core death to proxy working again: ${(performance.now() - killed).toFixed(0)} ms`);
  await app.waitForLog(/native\.mihomo\.watch\.restored: attempt=1/, { from });
  await waitFor('the "reconnected" toast', () => near(app.pixel(...screen.toast), colours.toast, 30), { timeoutMs: 1500 });
  app.screenshot('07-core-restarted');
  assert.deepEqual(gnomeProxy(desktop), proxyOnGnome);
  assert.equal(settingsOf(desktop).proxyEnabled, true);

  // Now the core cannot start again: after its tries the proxy is cleared.
  refuse();
  [core] = coresOf(desktop);
  from = app.logLength();
  process.kill(core.pid, 'SIGKILL');
  await app.waitForLog(/native\.mihomo\.watch\.cleared/, { from, timeoutMs: 30000 });
  assert.match(app.log().slice(from), /native\.mihomo\.watch\.giveUp: attempts=3/);
  await waitFor('the lasting "connection lost" note on home', () => near(app.pixel(...screen.stateNote), colours.connectionLostNote, 12),
    { timeoutMs: 1500 });
  app.screenshot('08-core-gone-proxy-cleared');
  assert.ok(proxyOff(desktop));
  assert.equal(settingsOf(desktop).proxyEnabled, false);
  await waitFor('the connect button idle again', () => near(app.pixel(...screen.connectButtonFill), colours.connectIdle, 3));

  await app.key('ctrl+q');
  assert.deepEqual(await app.exited, { code: 0, signal: null });
  assertAllClear(desktop);
});

test('fifty connect and SIGTERM cycles leave the proxy off fifty times', { timeout: 600000 }, async (t) => {
  const { desktop, launch } = await world(t);
  const first = launch();
  await logIn(first);
  await first.key('ctrl+q');
  await first.exited;
  for (let cycle = 1; cycle <= 50; cycle += 1) {
    const from = readLog(desktop).length;
    const app = launch();
    await app.mainWindow();
    // The stored login brings the home screen, which asks for the nodes.
    await app.waitForLog(/native\.getServers\.ok/, { from, timeoutMs: 30000 });
    await pressConnect(app, /native\.startProxy\.ok/);
    assert.equal(gnomeProxy(desktop).mode, "'manual'", `cycle ${cycle}`);
    assert.deepEqual(await app.stop('SIGTERM'), { code: 0, signal: null }, `cycle ${cycle}`);
    assert.ok(proxyOff(desktop), `cycle ${cycle}`);
    assert.deepEqual(coresOf(desktop), [], `cycle ${cycle}`);
  }
  assertAllClear(desktop);
});

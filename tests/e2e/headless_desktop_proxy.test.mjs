// The native side against the real desktop settings: lumox-headless with the
// stand-in core and panel sets and clears GNOME's proxy (GSettings with the
// keyfile backend, and with dconf on a session bus of the test's own, read
// back with the real gsettings) and KDE's (kioslaverc, read back with the
// real kreadconfig5), and traffic really goes through the core.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { HeadlessHost } from './support/headless.mjs';
import {
  coresOf, corePortsListening, curlThroughProxy, getThroughProxy, gnomeProxy, gsettingsWithItsOwnStore, kdeProxy,
  makeDesktop, makeTempFolder, proxyOff, proxyOnGnome, proxyOnKde, readLog, runtimePlaintextLeft, startOriginServer,
  startPanel, useDconf,
} from './support/world.mjs';

// A fresh desktop with the panel's subscription installed and one node
// chosen; GNOME's settings in the keyfile store, or in dconf. `hostEnv` is
// added to the host's environment.
async function connectedWorld(t, { store = 'keyfile', hostEnv = {} } = {}) {
  const desktop = makeDesktop(makeTempFolder('desktop'));
  const stopBus = store === 'dconf' ? await useDconf(desktop) : async () => {};
  const panel = await startPanel();
  const host = new HeadlessHost(desktop, { env: hostEnv });
  t.after(async () => {
    if (host.child.exitCode === null && host.child.signalCode === null) await host.kill('SIGKILL');
    for (const core of coresOf(desktop)) process.kill(core.pid, 'SIGKILL');
    await panel.stop();
    await stopBus();
  });
  t.after(() => { if (t.passed === false) t.diagnostic(`diagnostic log:\n${readLog(desktop)}`); });
  assert.equal(await host.expect('updateConfig', [panel.subscribeURL]), true);
  const servers = await host.expect('getServers');
  assert.ok(servers.XBoard?.all, `the main group (named after the panel's site) in ${JSON.stringify(servers).slice(0, 300)}`);
  return { desktop, panel, host, servers };
}

function nodeNames(servers) {
  return servers.XBoard.all.filter((name) => servers[name] && !servers[name].all);
}

for (const store of ['keyfile', 'dconf']) {
  test(`connect sets both desktops (GNOME in ${store}), traffic goes through the core, mode changes, disconnect and quit clear everything`,
  async (t) => {
    const origin = await startOriginServer();
    t.after(() => origin.close());
    const { desktop, host, servers } = await connectedWorld(t, { store });
    assert.equal(await host.expect('setProxy', ['XBoard', nodeNames(servers)[0]]), true);

    const asked = performance.now();
    assert.equal(await host.expect('startProxy'), true);
    const first = await getThroughProxy(origin.url);
    t.diagnostic(`startProxy call to the first byte through the proxy: ${(first.firstByteAt - asked).toFixed(1)} ms`);
    assert.equal(first.body, origin.body);

    assert.deepEqual(gnomeProxy(desktop), proxyOnGnome);
    assert.deepEqual(kdeProxy(desktop), proxyOnKde);
    const curl = await curlThroughProxy(origin.url, desktop);
    assert.ok(curl.ok, curl.error);
    assert.equal(curl.body, origin.body);
    assert.equal(origin.requests(), 2);

    // A routing-mode change reloads the core; the proxy stays set and works.
    assert.equal(await host.expect('putConfig', ['global']), true);
    assert.equal((await host.expect('getConfig')).mode, 'global');
    assert.deepEqual(gnomeProxy(desktop), proxyOnGnome);
    assert.equal((await getThroughProxy(origin.url)).body, origin.body);

    assert.equal(await host.expect('stopProxy'), true);
    assert.ok(proxyOff(desktop), JSON.stringify({ gnome: gnomeProxy(desktop), kde: kdeProxy(desktop) }));
    const settings = JSON.parse(fs.readFileSync(path.join(desktop.dataFolder, 'lumox-local.json'), 'utf8'));
    assert.equal(settings.proxyEnabled, false);
    assert.equal(settings.mode, 'global');

    // Connected again, then quit: shutdown clears the proxy by itself.
    assert.equal(await host.expect('startProxy'), true);
    assert.equal(gnomeProxy(desktop).mode, "'manual'");
    assert.deepEqual(await host.shutdown(), { code: 0, signal: null });
    assert.ok(proxyOff(desktop));
    assert.deepEqual(coresOf(desktop), []);
    assert.deepEqual(runtimePlaintextLeft(desktop), []);
    assert.deepEqual(corePortsListening(), []);
    assert.ok(readLog(desktop).endsWith('native.shutdown.complete\n'));
    if (store === 'dconf') assert.ok(fs.existsSync(desktop.dconfDatabase), 'the desktop\'s own dconf database');
    // The settings went in through the host's own GSettings and kioslaverc
    // writes: no desktop program ran.
    assert.equal(fs.existsSync(path.join(desktop.tools, 'gsettings.calls')), false);
    assert.match(readLog(desktop), /native\.desktopProxy\.enable: GNOME=true\n.*native\.desktopProxy\.enable: KDE=true/);
  });
}

// Without a settings store of its own (GLib's memory backend, as when the
// dconf module is missing), the host sets GNOME's proxy with the gsettings
// program, which does reach one.
test('without a GSettings store in the host, the gsettings program sets and clears GNOME\'s proxy', async (t) => {
  const { desktop, host, servers } = await connectedWorld(t, { hostEnv: { GSETTINGS_BACKEND: 'memory' } });
  gsettingsWithItsOwnStore(desktop);
  assert.equal(await host.expect('setProxy', ['XBoard', nodeNames(servers)[0]]), true);

  assert.equal(await host.expect('startProxy'), true);
  assert.deepEqual(gnomeProxy(desktop), proxyOnGnome);
  assert.deepEqual(kdeProxy(desktop), proxyOnKde);
  assert.equal(await host.expect('stopProxy'), true);
  assert.ok(proxyOff(desktop), JSON.stringify(gnomeProxy(desktop)));
  const calls = fs.readFileSync(path.join(desktop.tools, 'gsettings.calls'), 'utf8');
  assert.match(calls, /^list-schemas\nset org\.gnome\.system\.proxy mode manual\n/);
  assert.match(calls, /set org\.gnome\.system\.proxy mode none\n$/);
  assert.deepEqual(await host.shutdown(), { code: 0, signal: null });
});

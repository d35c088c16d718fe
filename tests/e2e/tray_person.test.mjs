// The tray of the real app, with the real front-end and page script, the
// stand-in panel and core: connecting, the mode and the node from the tray
// while the window agrees; the connection's and the plan's news as desktop
// notifications, which a notification service on the test's bus records.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { DesktopApp } from './support/app.mjs';
import { colours, logIn, near, pressConnect, screen } from './support/person.mjs';
import { outline, startNotificationServer, startWatcher, trayItemOf } from './support/tray.mjs';
import {
  coresOf, gnomeProxy, makeDesktop, makeTempFolder, proxyOff, proxyOnGnome, readLog, refusableResources, startPanel,
  waitFor,
} from './support/world.mjs';

function settingsOf(desktop) {
  return JSON.parse(fs.readFileSync(path.join(desktop.dataFolder, 'lumox-local.json'), 'utf8'));
}

// A desktop with a tray host and a notification service, and the panel at
// the front-end's default address started with `panelArgs`.
async function world(t, panelArgs = []) {
  const watcher = await startWatcher();
  const notices = await startNotificationServer();
  const desktop = makeDesktop(makeTempFolder('tray'));
  const panel = await startPanel(['--port', '38080', ...panelArgs]);
  const apps = [];
  t.after(async () => {
    for (const app of apps) if (app.running) await app.stop('SIGKILL');
    for (const core of coresOf(desktop)) process.kill(core.pid, 'SIGKILL');
    await panel.stop();
    watcher.stop();
    notices.stop();
  });
  t.after(() => { if (t.passed === false) t.diagnostic(`diagnostic log:\n${readLog(desktop)}`); });
  const launch = (options) => {
    const app = new DesktopApp(desktop, options).launch();
    apps.push(app);
    return app;
  };
  return { desktop, launch, watcher, notifications: notices.notifications };
}

const checked = (entries) => entries.filter((entry) => entry.toggleState === 1).map((entry) => entry.label);

test('from the tray: connect, global and direct mode, another node, disconnect; the window follows each', async (t) => {
  const { desktop, launch, watcher } = await world(t);
  const app = launch();
  await logIn(app);
  const item = await trayItemOf(watcher);
  const nodes = await waitFor('the nodes in the tray', () => {
    const submenu = item.entry('节点线路');
    return submenu && submenu.children.length > 1 && submenu.children;
  });
  assert.ok(nodes.every((node) => node.toggleType === 'radio'), JSON.stringify(nodes));
  const [current] = checked(nodes);
  assert.ok(current, 'the group\'s node checked');
  assert.deepEqual(item.tooltip(), { title: 'LUMOX', text: '未连接' });
  assert.equal(item.icon().file, 'lumox-off.svg');

  let from = app.logLength();
  item.click('连接');
  await app.waitForLog(/native\.startProxy\.ok/, { from });
  await waitFor('the tray connected', () => item.tooltip().text !== '未连接');
  assert.deepEqual(item.tooltip(), { title: 'LUMOX', text: `已连接 · ${current}` });
  assert.deepEqual(item.icon(), { file: 'lumox.svg', description: `已连接 · ${current}` });
  assert.deepEqual(outline(item.menu()).slice(0, 2), [`已连接 · ${current}`, '断开连接']);
  assert.deepEqual(gnomeProxy(desktop), proxyOnGnome);
  await waitFor('the window\'s connect button on', () => near(app.pixel(...screen.connectButtonFill), colours.connected));
  app.screenshot('tray-01-connected-from-the-tray');

  for (const [label, mode] of [['全局模式', 'global'], ['直连模式', 'direct']]) {
    from = app.logLength();
    item.click(label);
    await app.waitForLog(new RegExp(`native\\.mode\\.set: ${mode}`), { from });
    await app.waitForLog(new RegExp(`native\\.tray\\.mode\\.page: ${mode}`), { from });
    await waitFor(`${label} checked`, () => checked(item.menu()).includes(label));
    assert.deepEqual(checked(item.menu()).filter((entry) => /模式$/.test(entry)), [label]);
    assert.equal(settingsOf(desktop).mode, mode);
  }
  app.screenshot('tray-02-direct-mode-from-the-tray');

  const other = nodes.find((node) => node.label !== current).label;
  from = app.logLength();
  item.click(other);
  const picked = await app.waitForLog(/native\.setProxy\.ok: group=\S+ name=/, { from });
  assert.ok(picked.endsWith(`name=${other}`), picked);
  await waitFor('the tray on the other node', () => item.tooltip().text === `已连接 · ${other}`);
  assert.deepEqual(checked(item.entry('节点线路').children), [other]);
  assert.equal(settingsOf(desktop).lastSelectedProxyName, other);
  app.screenshot('tray-03-node-from-the-tray');

  from = app.logLength();
  item.click('断开连接');
  await app.waitForLog(/native\.stopProxy\.ok/, { from });
  await waitFor('the tray disconnected', () => item.tooltip().text === '未连接');
  assert.equal(item.icon().file, 'lumox-off.svg');
  assert.ok(proxyOff(desktop));
  await waitFor('the window\'s connect button idle', () => near(app.pixel(...screen.connectButtonFill), colours.connectIdle, 3));
  app.screenshot('tray-04-disconnected-from-the-tray');

  // The window's own button is heard by the tray too.
  await pressConnect(app, /native\.startProxy\.ok/);
  await waitFor('the tray connected by the window', () => item.tooltip().text === `已连接 · ${other}`);

  item.click('退出');
  assert.deepEqual(await app.exited, { code: 0, signal: null });
  assert.ok(proxyOff(desktop));
});

test('a core that dies while connected: "reconnected" when it comes back, "connection lost" when it cannot', async (t) => {
  const { desktop, launch, watcher, notifications } = await world(t);
  const { resources, refuse } = refusableResources(desktop.folder);
  const app = launch({ resources });
  await logIn(app);
  await pressConnect(app, /native\.startProxy\.ok/);
  const item = await trayItemOf(watcher);
  const summaries = () => notifications.map((notice) => notice.summary);

  let [core] = coresOf(desktop);
  process.kill(core.pid, 'SIGKILL');
  await waitFor('the "reconnected" notification', () => summaries().includes('已重新连接'), { timeoutMs: 15000 });
  assert.ok(item.tooltip().text.startsWith('已连接'));

  refuse();
  [core] = coresOf(desktop);
  process.kill(core.pid, 'SIGKILL');
  await waitFor('the "connection lost" notification', () => summaries().includes('连接已断开'), { timeoutMs: 30000 });
  await waitFor('the tray disconnected', () => item.tooltip().text === '未连接');
  assert.deepEqual(notifications.map(({ summary, body }) => [summary, body]), [
    ['已重新连接', '代理核心已自动恢复'],
    ['连接已断开', '代理核心已停止，系统代理已关闭'],
  ]);
  for (const notice of notifications) assert.match(notice.icon + notice.image, /lumox\.svg/);
  assert.ok(proxyOff(desktop));
});

// The plan's end as the panel gives it, checked once the page has it.
const planCases = [
  { name: 'a plan ending in two days', expiresIn: 2 * 86400 - 60, refused: false,
    notice: ['套餐即将到期', '套餐将在 2 天后到期，请及时续费'] },
  { name: 'a plan that ended an hour ago', expiresIn: -3600, refused: true,
    notice: ['套餐已过期', '续费后即可继续使用'] },
];
for (const { name, expiresIn, refused, notice } of planCases) {
  test(`${name}: one notification says so`, async (t) => {
    const expiredAt = Math.floor(Date.now() / 1000) + expiresIn;
    const { launch, notifications } = await world(t, ['--expired-at', String(expiredAt)]);
    const app = launch();
    await logIn(app, { subscriptionRefused: refused });
    await waitFor('the plan notification', () => notifications.length > 0, { timeoutMs: 20000 });
    await app.waitForLog(/native\.bridge\.call: reportPlan/);
    assert.deepEqual(notifications.map(({ summary, body }) => [summary, body]), [notice]);
  });
}

// The home screen: the node-line card with the current node and its delay,
// and the connect button's state, whoever changed it (the button itself, the
// shell answering the tap, or the native side when the core dies).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { calls, demoLogin, openPage, startAll } from './support/frontend_harness.mjs';

let env;
let storage;
before(async () => {
  env = await startAll();
  storage = await demoLogin(env.panel.port);
});
after(async () => {
  await env?.stop();
});

const connectButton = (page) => page.locator('[data-connect-button]');

async function expectState(page, { button, status }) {
  await page.locator('[data-connect-button] .connect-label', { hasText: new RegExp(`^${button}$`) }).waitFor();
  await page.locator('.status', { hasText: status }).waitFor();
}

test('the node-line card shows the current node and its delay, and opens the route page', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage, desktop: { current: '🇯🇵 日本 02' } });
  const card = page.locator('[data-node-card]');
  await card.getByText('🇯🇵 日本 02').waitFor();
  // Label and node name are separate text nodes, the name first after the label.
  assert.deepEqual(await card.locator('.node-card-text > span').allInnerTexts(), ['节点线路', '🇯🇵 日本 02']);
  assert.equal(await card.locator('.delay').innerText(), '77 ms');
  await card.click();
  await page.getByText('选择你喜欢的线路').waitFor();
  assert.equal(new URL(page.url()).hash, '#/route');
  await context.close();
});

test('a node never tested shows so, and no node at all asks to select a line', async () => {
  for (const [desktop, name, delay] of [
    [{ current: '🇺🇸 美国 04' }, '🇺🇸 美国 04', '未测速'],
    [{ nodes: 0 }, '选择线路', null],
  ]) {
    const { page, context } = await openPage(env.browser, env.site, { storage, desktop });
    const card = page.locator('[data-node-card]');
    await card.locator('.node-card-name', { hasText: name }).waitFor();
    await page.waitForFunction(() => window.__calls.some((call) => call[0] === 'getServers'));
    assert.equal(await card.locator('.delay').count(), delay ? 1 : 0);
    if (delay) assert.equal(await card.locator('.delay').innerText(), delay);
    await context.close();
  }
});

test('connect and disconnect change the button and the status', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage });
  await expectState(page, { button: '连接', status: '未连接' });
  await connectButton(page).click();
  await expectState(page, { button: '断开连接', status: '已连接' });
  await connectButton(page).click();
  await expectState(page, { button: '连接', status: '未连接' });
  assert.deepEqual(
    (await calls(page)).filter(([name]) => name === 'startProxy' || name === 'closeProxy').map(([name]) => name),
    ['startProxy', 'closeProxy'],
  );
  await context.close();
});

test('a connect that fails because the node is down says so and stays disconnected', async () => {
  const { page, context } = await openPage(env.browser, env.site, {
    storage,
    desktop: { connectError: 'NODE_UNAVAILABLE' },
  });
  await connectButton(page).click();
  await page.getByRole('status').getByText('当前节点不可用，请更换线路').waitFor();
  await expectState(page, { button: '连接', status: '未连接' });
  await context.close();
});

test('the state follows a connect that the shell answered in place of the page', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage });
  await expectState(page, { button: '连接', status: '未连接' });
  // The shell takes the tap before the page sees it and connects natively.
  await page.evaluate(() => {
    document.addEventListener(
      'click',
      (event) => {
        if (!event.target.closest('[data-connect-button]')) return;
        event.stopImmediatePropagation();
        event.preventDefault();
        window.__desktop.proxyEnabled = !window.__desktop.proxyEnabled;
      },
      true,
    );
  });
  await connectButton(page).click();
  await expectState(page, { button: '断开连接', status: '已连接' });
  assert.equal((await calls(page, 'startProxy')).length, 0);
  await context.close();
});

test('the native proxy-state event moves home to disconnected and back', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage });
  await connectButton(page).click();
  await expectState(page, { button: '断开连接', status: '已连接' });
  const dispatch = (detail) =>
    page.evaluate((d) => {
      window.__desktop.proxyEnabled = d.proxyEnabled;
      window.dispatchEvent(new CustomEvent('lumox-proxy-state', { detail: d }));
    }, detail);
  await dispatch({ proxyEnabled: false, reason: 'core-stopped' });
  await expectState(page, { button: '连接', status: '未连接' });
  await page.getByRole('status').getByText('代理核心已停止，连接已断开').waitFor();
  await dispatch({ proxyEnabled: true, reason: 'core-restarted' });
  await expectState(page, { button: '断开连接', status: '已连接' });
  await context.close();
});

test('the mode row switches between rule and global through the shell', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage });
  const row = page.locator('.mode-row');
  await row.getByText('规则模式').waitFor();
  await row.click();
  await row.getByText('全局模式').waitFor();
  await row.click();
  await row.getByText('规则模式').waitFor();
  assert.deepEqual(
    (await calls(page, 'updateConfig')).map(([, arg]) => arg),
    [{ mode: 'global' }, { mode: 'rule' }],
  );
  await context.close();
});

test('the notices bell is marked until the notices have been seen', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage });
  const bell = page.getByRole('button', { name: '公告' });
  await bell.locator('.badge-dot').waitFor();
  await bell.click();
  await page.getByText('元旦线路升级通知').click();
  await page.getByText('请在升级后更新订阅').waitFor();
  await page.getByRole('button', { name: '返回' }).click();
  await page.locator('[data-connect-button]').waitFor();
  await page.waitForLoadState('networkidle');
  assert.equal(await bell.locator('.badge-dot').count(), 0);
  await context.close();
});

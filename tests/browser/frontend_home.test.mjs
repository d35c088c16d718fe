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

test('the hint says protected only while the real core carries the traffic through a node', async () => {
  const hint = (page) => page.locator('.status-hint');
  for (const [label, desktop, idle, connected] of [
    ['the stand-in core', { core: 'standin' }, '演示核心：流量未受保护', '演示核心：流量未受保护'],
    ['the real core and a node', { core: 'mihomo' }, '点击按钮开始加速', '流量已加密传输'],
    ['the real core without a node', { core: 'mihomo', nodes: 0 }, '点击按钮开始加速', '系统代理已开启'],
    ['a shell that does not say', {}, '点击按钮开始加速', '系统代理已开启'],
  ]) {
    const { page, context } = await openPage(env.browser, env.site, { storage, desktop });
    await page.waitForFunction(() => window.__calls.some((call) => call[0] === 'getServers'));
    await hint(page).filter({ hasText: new RegExp(`^${idle}$`) }).waitFor({ timeout: 5000 }).catch(async () => {
      assert.fail(`${label}, idle: ${await hint(page).innerText()}`);
    });
    await connectButton(page).click();
    await expectState(page, { button: '断开连接', status: '已连接' });
    await hint(page).filter({ hasText: new RegExp(`^${connected}$`) }).waitFor({ timeout: 5000 }).catch(async () => {
      assert.fail(`${label}, connected: ${await hint(page).innerText()}`);
    });
    await context.close();
  }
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

test('the mode card offers the three modes and shows the one the shell reports stored', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage });
  const card = page.locator('[data-mode-card]');
  const sheet = page.locator('[data-mode-sheet]');
  await card.getByText('规则模式').waitFor();
  for (const [mode, title, hint] of [
    ['global', '全局模式', '全部流量经由代理'],
    ['direct', '直连模式', '全部流量直接连接，不经代理'],
    ['rule', '规则模式', '智能分流，国内网站不走代理'],
  ]) {
    await card.click();
    await sheet.locator(`[data-mode="${mode}"]`).click();
    await sheet.waitFor({ state: 'detached' });
    await card.getByText(title).waitFor();
    assert.equal(await card.locator('.mode-hint').innerText(), hint);
  }
  assert.deepEqual(
    (await calls(page, 'updateConfig')).map(([, arg]) => arg),
    [{ mode: 'global' }, { mode: 'direct' }, { mode: 'rule' }],
  );

  // A shell that refuses the change keeps showing what it stored.
  await page.evaluate(() => {
    window.clash.updateConfig = async () => {
      throw new Error('mihomo not running');
    };
  });
  await card.click();
  await sheet.locator('[data-mode="global"]').click();
  await page.getByRole('status').getByText('mihomo not running').waitFor();
  await card.getByText('规则模式').waitFor();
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

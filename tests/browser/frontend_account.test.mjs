// The account screen's settings grid in every language, the language switch
// kept in "umi_locale", and the grid's switches and tiles reaching the shell.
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

// The labels the shell finds the tiles by, in grid order.
const labels = {
  'zh-CN': ['我的账号', '我的订单', '工单系统', '规则模式', '开机启动', 'HTTP:33210', 'SOCKS:33211', '退出登录'],
  'zh-TW': ['我的帳號', '我的訂單', '工單系統', '規則模式', '開機啟動', 'HTTP:33210', 'SOCKS:33211', '退出登入'],
  'en-US': ['My Account', 'My Orders', 'Tickets', 'Rule Mode', 'Start at Login', 'HTTP:33210', 'SOCKS:33211', 'Log Out'],
  'ja-JP': ['マイアカウント', '注文', 'チケット', 'ルールモード', 'ログイン時に起動', 'HTTP:33210', 'SOCKS:33211', 'ログアウト'],
  'ko-KR': ['내 계정', '내 주문', '티켓', '규칙 모드', '로그인 시 시작', 'HTTP:33210', 'SOCKS:33211', '로그아웃'],
};

// Each tile: its box, and its label's text nodes.
const readGrid = (page) =>
  page.locator('.tile-grid').evaluate((grid) =>
    [...grid.children].map((tile) => {
      const box = tile.getBoundingClientRect();
      const label = tile.querySelector('.tile-label');
      return {
        width: box.width,
        height: box.height,
        left: Math.round(box.left),
        texts: [...label.childNodes].map((node) => (node.nodeType === Node.TEXT_NODE ? node.data : '<element>')),
        visible: tile.innerText.trim(),
      };
    }),
  );

test('the grid has eight equal tiles in three columns, each showing its own label alone, in every language', async () => {
  for (const [tag, expected] of Object.entries(labels)) {
    const { page, context } = await openPage(env.browser, env.site, { storage: { ...storage, umi_locale: tag }, hash: '#/me' });
    await page.locator('.tile-label', { hasText: expected[0] }).waitFor();
    await page.waitForFunction(() => window.__calls.some((call) => call[0] === 'getSettings'));
    const tiles = await readGrid(page);
    assert.deepEqual(tiles.map((tile) => tile.texts), expected.map((label) => [label]), tag);
    assert.deepEqual(tiles.map((tile) => tile.visible), expected, tag);
    for (const tile of tiles) {
      assert.ok(Math.abs(tile.width - tiles[0].width) < 1 && Math.abs(tile.height - tiles[0].height) < 1, tag);
      assert.ok(tile.width >= 70 && tile.height >= 70 && tile.height <= 220, `${tag} ${tile.width}x${tile.height}`);
    }
    assert.equal(new Set(tiles.map((tile) => tile.left)).size, 3, `${tag}: three columns`);
    assert.equal(await page.evaluate(() => document.documentElement.lang), tag);
    await context.close();
  }
});

test('choosing a language keeps it in umi_locale and across a reload', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage, hash: '#/me' });
  await page.locator('.tile-label', { hasText: '我的账号' }).waitFor();
  for (const [code, tag, account] of [
    ['en', 'en-US', 'My Account'],
    ['ja', 'ja-JP', 'マイアカウント'],
    ['zhHant', 'zh-TW', '我的帳號'],
  ]) {
    await page.locator('[data-language-button]').click();
    await page.locator(`[data-language="${code}"]`).click();
    await page.locator('.tile-label', { hasText: account }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('umi_locale')), tag);
  }
  await page.reload();
  await page.locator('.tile-label', { hasText: '我的帳號' }).waitFor();
  await page.locator('.tabbar').getByText('首頁').click();
  await page.getByText('節點線路').waitFor();
  await context.close();
});

test('the grid switches reach the shell and show the outcome', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage, hash: '#/me' });
  const tile = (action) => page.locator(`[data-tile="${action}"]`);
  await tile('mode').getByText('规则模式').waitFor();
  // The mode tile opens the sheet of the three modes.
  await tile('mode').click();
  await page.locator('[data-mode-sheet] [data-mode="global"]').click();
  await page.locator('[data-mode-sheet]').waitFor({ state: 'detached' });
  await tile('mode').getByText('全局模式').waitFor();
  await tile('startup').click();
  await tile('startup').locator('.switch.is-on').waitFor();
  assert.deepEqual((await calls(page, 'updateConfig')).map((call) => call[1]), [{ mode: 'global' }]);
  assert.deepEqual((await calls(page, 'setAutoLaunch')).map((call) => call[1]), [{ openAtLogin: true }]);
  // Coming back to the screen reads the state from the shell again.
  await page.locator('.tabbar').getByText('首页').click();
  await page.locator('.tabbar').getByText('我的').click();
  await page.waitForFunction(() => window.__calls.filter((call) => call[0] === 'getSettings').length >= 2);
  await tile('mode').getByText('全局模式').waitFor();
  await tile('startup').locator('.switch.is-on').waitFor();
  await context.close();
});

test('the account and order tiles open their screens with the panel data', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage, hash: '#/me' });
  await page.locator('[data-tile="account"]').click();
  await page.getByText('¥12.50').waitFor();
  await page.getByText('标准套餐 Pro').waitFor();
  await page.getByRole('button', { name: '返回' }).click();
  await page.locator('[data-tile="order"]').click();
  const orders = page.locator('.order');
  await orders.first().waitFor();
  assert.deepEqual(await orders.locator('.pill').allInnerTexts(), ['待支付', '已完成', '已完成', '已完成', '已取消']);
  assert.deepEqual(await orders.locator('.order-amount').allInnerTexts(), ['¥15.00', '¥37.80', '¥15.00', '¥150.00', '¥8.00']);
  await context.close();
});

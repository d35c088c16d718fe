// The front-end against the panel's real answers: money in the panel's own
// currency and in cents, plan prices per period and described by a feature
// list or Markdown, every notice reachable page by page, the website found
// without app_url, the panel asked in the UI's language, and the account's
// expiry and plan state.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './support/frontend_harness.mjs';
import { openWith, texts } from './support/frontend_panels.mjs';

test('amounts show in the panel currency, from cents, and an order paid from the balance shows what it cost', async () => {
  for (const { options, symbol } of [
    { options: [], symbol: '¥' },
    { options: ['--currency', 'USD', '--currency-symbol', '$'], symbol: '$' },
  ]) {
    const { page, context } = await openWith(options, { hash: '#/orders' });
    const orders = page.locator('.order');
    await orders.first().waitFor();
    // total_amount is what was left to pay: the balance-paid order's is 0.
    assert.deepEqual(await texts(orders.locator('.order-amount')), ['15.00', '37.80', '15.00', '150.00', '8.00'].map((n) => symbol + n), symbol);
    assert.deepEqual(await texts(page.locator('.order-balance')), [`余额支付 ${symbol}15.00`], symbol);

    await page.evaluate(() => (location.hash = '#/profile'));
    await page.getByText('账户余额', { exact: true }).waitFor();
    const balances = await texts(page.locator('.list-row .list-value'));
    assert.ok(balances.includes(`${symbol}12.50`), `${symbol}: ${balances}`);
    assert.ok(!balances.some((value) => /[¥$]/.test(value) && !value.startsWith(symbol)), `${symbol}: ${balances}`);

    await page.evaluate(() => (location.hash = '#/plans'));
    const pro = page.locator('[data-plan="1"]');
    await pro.waitFor();
    // Each period the plan is sold for, in cents; the traffic reset is no period.
    assert.deepEqual(await texts(pro.locator('.period')), [`月付\n${symbol}15`, `季付\n${symbol}42`, `年付\n${symbol}150`], symbol);
    assert.equal(await pro.locator('.plan-price strong').innerText(), `${symbol}12.50`, symbol);
    assert.deepEqual(await texts(page.locator('[data-plan="2"] .period')), [`月付\n${symbol}8`, `一次性\n${symbol}60`], symbol);
    await context.close();
  }
});

test('plan descriptions: a feature list shows what is included and what is not, Markdown shows as text with its structure', async () => {
  const { page, context } = await openWith([], { hash: '#/plans' });
  await page.locator('[data-plan="3"]').waitFor();
  const pro = page.locator('[data-plan="1"]');
  assert.deepEqual(await texts(pro.locator('.plan-features .is-included')), ['每月 200GB 流量', 'IPLC 专线', '流媒体解锁']);
  assert.deepEqual(await texts(pro.locator('.plan-features .is-excluded')), ['游戏加速']);
  assert.equal(await pro.locator('.plan-text').count(), 0, 'no raw JSON');
  const lite = page.locator('[data-plan="2"]');
  assert.equal(await lite.locator('.rich-heading').innerText(), '入门之选');
  assert.deepEqual(await texts(lite.locator('.rich li')), ['每月 100GB 流量', '全球 20+ 节点', '2 台设备同时在线']);
  assert.equal(await lite.locator('.rich strong').innerText(), '100GB');
  assert.doesNotMatch(await lite.innerText(), /[#*[\]]/, 'no Markdown marks left');
  await lite.getByRole('link', { name: '查看节点列表' }).click();
  assert.deepEqual(await page.evaluate(() => window.__opened), ['https://status.example.com/nodes']);
  assert.equal(new URL(page.url()).hash, '#/plans');
  await screenshot(page, 'plans-described-light');
  await context.close();
  const dark = await openWith([], { hash: '#/plans', colorScheme: 'dark' });
  await dark.page.locator('[data-plan="3"]').waitFor();
  await screenshot(dark.page, 'plans-described-dark');
  await dark.context.close();
});

test('every notice is reachable: five a page, more on demand, Markdown drawn with links that open outside', async () => {
  const { page, context } = await openWith([], { hash: '#/notices' });
  const asked = [];
  page.on('request', (request) => {
    if (request.url().includes('/api/v1/user/notice/fetch')) asked.push(new URL(request.url()).searchParams.get('current'));
  });
  const cards = page.locator('.notice');
  await cards.first().waitFor();
  assert.equal(await cards.count(), 5);
  await page.locator('[data-load-more]').click();
  await page.getByText('已显示全部 7 条公告').waitFor();
  assert.deepEqual(await texts(page.locator('.notice-title')), [
    '元旦线路升级通知', '客户端使用教程', '新增新加坡与台湾节点', '双十一优惠', '工单系统上线', '流量重置说明', '欢迎使用 Lumox',
  ]);
  assert.deepEqual(asked, ['2']);
  assert.equal(await page.locator('[data-load-more]').count(), 0);

  const guide = page.locator('[data-notice="6"]');
  assert.doesNotMatch(await guide.locator('.notice-text').innerText(), /\[|\]\(/, 'the preview shows no Markdown');
  await guide.locator('.notice-head').click();
  await guide.getByRole('link', { name: '使用文档' }).click();
  assert.deepEqual(await page.evaluate(() => window.__opened), ['https://docs.example.com/guide']);
  const update = page.locator('[data-notice="7"]');
  await update.locator('.notice-head').click();
  assert.deepEqual(await texts(update.locator('strong')), ['02:00–04:00', '更新订阅']);
  await page.locator('[data-notice="5"] .notice-head').click();
  await screenshot(page, 'notices-all-light');
  await context.close();
  const dark = await openWith([], { hash: '#/notices', colorScheme: 'dark' });
  await dark.page.locator('.notice').first().waitFor();
  await dark.page.locator('[data-notice="6"] .notice-head').click();
  await screenshot(dark.page, 'notices-all-dark');
  await dark.context.close();
});

test('without app_url, buying, renewing, paying and the website open where the API answers', async () => {
  // The default stand-in names the address it was asked on as app_url; the
  // other answers null, and the front-end must find the same place itself.
  for (const options of [[], ['--no-app-url']]) {
    const { page, context, env } = await openWith(options, { hash: '#/plans' });
    const site = env.site.url.replace(/\/$/, '');
    const opened = (count) => page.waitForFunction((n) => window.__opened.length === n, count);
    await page.locator('[data-plan="2"] button').click();
    await page.locator('[data-plan="1"] button', { hasText: '续费' }).click();
    await opened(2);
    await page.evaluate(() => (location.hash = '#/orders'));
    await page.getByRole('button', { name: '前往支付' }).click();
    await opened(3);
    await page.evaluate(() => (location.hash = '#/profile'));
    await page.getByRole('button', { name: '在网页中管理账号' }).click();
    await opened(4);
    assert.deepEqual(
      await page.evaluate(() => window.__opened),
      [`${site}/#/plan/2`, `${site}/#/plan/1`, `${site}/#/order/2025121909413271925`, `${site}/#/profile`],
      options.join(' ') || 'with app_url',
    );
    await context.close();
  }
});

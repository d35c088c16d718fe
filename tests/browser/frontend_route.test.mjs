// The route page: the shell's node list with delays, the current node
// marked, search by name, choosing a node through window.clash, and a list
// of 10,000 nodes that renders only the rows in view.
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

const rowNames = (page) => page.locator('.node-row .node-row-name').allInnerTexts();

test('the route page lists the nodes with their delays and marks the current one', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage, hash: '#/route', desktop: { current: '🇸🇬 新加坡 03' } });
  await page.locator('.node-row').first().waitFor();
  const text = (await page.locator('body').innerText()).replace(/\s+/g, '');
  assert.ok(text.includes('切换线路') && text.includes('选择你喜欢的线路'));
  // Pseudo-nodes of the subscription (traffic notices) are not offered.
  const names = await rowNames(page);
  assert.equal(names.length, 12);
  assert.equal(names[0], '🇭🇰 香港 01');
  assert.ok(!names.some((name) => name.startsWith('剩余流量')));
  assert.equal(await page.locator('.route-count').innerText(), '12 个节点');
  const selected = page.locator('.node-row.is-selected');
  assert.equal(await selected.count(), 1);
  assert.equal(await selected.locator('.node-row-name').innerText(), '🇸🇬 新加坡 03');
  assert.equal(await selected.locator('.delay').innerText(), '114 ms');
  await context.close();
});

test('choosing a node selects it in the main group and returns home showing it', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage, hash: '#/home' });
  await page.locator('[data-node-card]').getByText('🇭🇰 香港 01').waitFor();
  await page.locator('[data-node-card]').click();
  await page.locator('.node-row', { hasText: '🇩🇪 德国 07' }).click();
  await page.locator('[data-node-card]').getByText('🇩🇪 德国 07').waitFor();
  assert.equal(new URL(page.url()).hash, '#/home');
  // The shell's "SELECT" copy is resolved to the group it copies.
  assert.deepEqual((await calls(page, 'setProxy')).map((call) => call.slice(1)), [['Lumox', '🇩🇪 德国 07']]);
  await context.close();
});

test('a panel that names its main group after its site: the node is chosen in that group, not in GLOBAL', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage, hash: '#/home', desktop: { siteGroup: 'XBoard' } });
  await page.locator('[data-node-card]').getByText('🇭🇰 香港 01').waitFor();
  await page.locator('[data-node-card]').click();
  await page.locator('.node-row', { hasText: '🇯🇵 日本 02' }).click();
  await page.locator('[data-node-card]').getByText('🇯🇵 日本 02').waitFor();
  assert.deepEqual((await calls(page, 'setProxy')).map((call) => call.slice(1)), [['XBoard', '🇯🇵 日本 02']]);
  await context.close();
});

test('search narrows the list by name, any case, and says when nothing matches', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage, hash: '#/route' });
  await page.locator('.node-row').first().waitFor();
  const search = page.getByRole('searchbox');
  const cases = [
    ['日本', ['🇯🇵 日本 02', '🇯🇵 日本 10']],
    ['  香港 0', ['🇭🇰 香港 01', '🇭🇰 香港 09']],
    ['1', ['🇭🇰 香港 01', '🇯🇵 日本 10', '🇸🇬 新加坡 11', '🇺🇸 美国 12']],
  ];
  for (const [query, expected] of cases) {
    await search.fill(query);
    await page.waitForFunction((n) => document.querySelectorAll('.node-row').length === n, expected.length);
    assert.deepEqual(await rowNames(page), expected, query);
  }
  await search.fill('Tokyo');
  await page.getByText('没有匹配的节点').waitFor();
  await page.getByRole('button', { name: '清除' }).click();
  await page.waitForFunction(() => document.querySelectorAll('.node-row').length === 12);
  await context.close();
});

test('refresh downloads the subscription again and reads the node list anew', async () => {
  const { page, context } = await openPage(env.browser, env.site, { storage, hash: '#/route' });
  await page.locator('.node-row').first().waitFor();
  const before = (await calls(page, 'getServers')).length;
  await page.getByRole('button', { name: '刷新' }).click();
  await page.waitForFunction((n) => window.__calls.filter((call) => call[0] === 'getServers').length > n, before);
  // The address the panel hands out for this account.
  assert.deepEqual((await calls(page, 'updateConfig')).map((call) => call[1]), [
    `${env.site.url}s/7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a`,
  ]);
  const order = (await calls(page)).map(([name]) => name).filter((name) => name === 'updateConfig' || name === 'getServers');
  assert.equal(order.lastIndexOf('updateConfig') < order.lastIndexOf('getServers'), true);
  await context.close();
});

test('10,000 nodes render only the rows in view and scroll to any of them', async () => {
  const { page, context } = await openPage(env.browser, env.site, {
    storage,
    hash: '#/route',
    desktop: { nodes: 10000, current: '🇩🇪 德国 5007' },
  });
  await page.locator('.node-row').first().waitFor();
  assert.equal(await page.locator('.route-count').innerText(), '10000 个节点');
  // The current node, far down the list, is scrolled into view.
  await page.locator('.node-row.is-selected', { hasText: '🇩🇪 德国 5007' }).waitFor();
  const rendered = await page.locator('.node-row').count();
  assert.ok(rendered > 8 && rendered < 40, `${rendered} rows in the document`);
  const list = page.locator('.virtual-list');
  await list.evaluate((element) => {
    element.scrollTop = element.scrollHeight;
  });
  await page.locator('.node-row', { hasText: '🇬🇧 英国 10000' }).waitFor();
  assert.ok((await page.locator('.node-row').count()) < 40);
  // A search over all of them finds the one node with that number.
  await page.getByRole('searchbox').fill('9999');
  await page.waitForFunction(() => document.querySelectorAll('.node-row').length === 1);
  assert.deepEqual(await rowNames(page), ['🇩🇪 德国 9999']);
  await context.close();
});

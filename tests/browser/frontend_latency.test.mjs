// Node latencies: the route page tests its nodes through the shell's
// testDelay, marks each row (dead nodes clearly), sorts the fastest first and
// keeps the results for the session; after a connect fails at a silent node,
// home offers the fastest node that answers, one tap away.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { calls, demoLogin, openPage, screenshot, startAll } from './support/frontend_harness.mjs';

let env;
let storage;
before(async () => {
  env = await startAll();
  storage = await demoLogin(env.panel.port);
});
after(async () => {
  await env?.stop();
});

// The twelve nodes of the shell double, with what their delay test answers.
const latencies = {
  '🇭🇰 香港 01': 180,
  '🇯🇵 日本 02': 35,
  '🇸🇬 新加坡 03': 'timeout',
  '🇺🇸 美国 04': 620,
  '🇹🇼 台湾 05': 90,
  '🇰🇷 韩国 06': 'error',
  '🇩🇪 德国 07': 240,
  '🇬🇧 英国 08': 410,
  '🇭🇰 香港 09': 55,
  '🇯🇵 日本 10': 'timeout',
  '🇸🇬 新加坡 11': 130,
  '🇺🇸 美国 12': 300,
};
const listed = Object.keys(latencies);
const badgeOf = (value) => (value === 'timeout' ? 'Timeout' : value === 'error' ? 'No response' : `${value} ms`);

// Each row as [name, badge, dead].
function rows(page) {
  return page.locator('.node-row').evaluateAll((elements) =>
    elements.map((row) => [
      row.querySelector('.node-row-name').textContent,
      row.querySelector('.delay').textContent,
      row.classList.contains('is-dead'),
    ]),
  );
}

test('testing marks every row, dead nodes clearly, and the sort puts the fastest first', async () => {
  const { page, context, errors } = await openPage(env.browser, env.site, {
    storage,
    hash: '#/route',
    locale: 'en-US',
    desktop: { latencies, holdDelays: true },
  });
  await page.locator('.node-row').first().waitFor();
  await page.getByRole('button', { name: 'Test latency' }).click();
  // Under way: every row says so, the answers are counted, the button stops.
  await page.locator('.route-progress', { hasText: 'Testing 0/12' }).waitFor();
  assert.deepEqual((await rows(page)).map(([, badge]) => badge), listed.map(() => 'Testing'));
  await page.getByRole('button', { name: 'Stop test' }).waitFor();
  await screenshot(page, 'route-latencies-testing');
  await page.evaluate(() => window.__releaseDelays());
  await page.locator('.route-progress').waitFor({ state: 'detached' });
  await page.getByRole('button', { name: 'Test latency' }).waitFor();
  assert.deepEqual(
    await rows(page),
    listed.map((name) => [name, badgeOf(latencies[name]), typeof latencies[name] !== 'number']),
  );
  assert.deepEqual(await page.locator('.node-row.is-dead .delay.is-bad').count(), 3);
  // One call for the whole list: the shell bounds how many it tests at once.
  assert.deepEqual((await calls(page, 'testDelay')).map(([, names]) => names), [listed]);

  await page.locator('[data-sort-by-latency]').click();
  const fastestFirst = [
    '🇯🇵 日本 02', '🇭🇰 香港 09', '🇹🇼 台湾 05', '🇸🇬 新加坡 11', '🇭🇰 香港 01', '🇩🇪 德国 07', '🇺🇸 美国 12', '🇬🇧 英国 08',
    '🇺🇸 美国 04', '🇸🇬 新加坡 03', '🇰🇷 韩国 06', '🇯🇵 日本 10',
  ];
  await page.waitForFunction((first) => document.querySelector('.node-row .node-row-name').textContent === first, fastestFirst[0]);
  assert.deepEqual((await rows(page)).map(([name]) => name), fastestFirst);
  assert.equal(await page.locator('[data-sort-by-latency]').getAttribute('aria-pressed'), 'true');
  await screenshot(page, 'route-latencies-sorted');
  await page.locator('[data-sort-by-latency]').click();
  await page.waitForFunction((first) => document.querySelector('.node-row .node-row-name').textContent === first, listed[0]);
  assert.deepEqual((await rows(page)).map(([name]) => name), listed);
  await screenshot(page, 'route-latencies');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the results stay for the session: home shows the tested node, a search tests only what it finds', async () => {
  const { page, context } = await openPage(env.browser, env.site, {
    storage,
    hash: '#/home',
    locale: 'en-US',
    desktop: { latencies, current: '🇭🇰 香港 01' },
  });
  const card = page.locator('[data-node-card]');
  // Before any test of this session: the core's last one.
  await card.locator('.delay', { hasText: '40 ms' }).waitFor();
  await card.click();
  await page.getByRole('searchbox').fill('香港');
  await page.waitForFunction(() => document.querySelectorAll('.node-row').length === 2);
  await page.getByRole('button', { name: 'Test latency' }).click();
  await page.locator('.node-row .delay', { hasText: '55 ms' }).waitFor();
  assert.deepEqual((await calls(page, 'testDelay')).map(([, names]) => names), [['🇭🇰 香港 01', '🇭🇰 香港 09']]);
  await page.getByRole('button', { name: 'Back' }).click();
  await card.locator('.delay', { hasText: '180 ms' }).waitFor();
  // Back on the route page the rows keep their results without a new test.
  await card.click();
  await page.locator('.node-row', { hasText: '🇭🇰 香港 09' }).locator('.delay', { hasText: '55 ms' }).waitFor();
  assert.equal(
    await page.locator('.node-row', { hasText: '🇯🇵 日本 02' }).locator('.delay').innerText(),
    '77 ms',
    'an untested node shows the core\'s last test',
  );
  assert.equal((await calls(page, 'testDelay')).length, 1);
  await context.close();
});

test('a connect that fails at a silent node offers the fastest working one; a tap selects it and connects', async () => {
  const { page, context, errors } = await openPage(env.browser, env.site, {
    storage,
    hash: '#/home',
    locale: 'en-US',
    desktop: { latencies: { ...latencies, '🇭🇰 香港 01': 'timeout' }, current: '🇭🇰 香港 01', deadNodes: ['🇭🇰 香港 01'] },
  });
  await page.locator('[data-node-card]').getByText('🇭🇰 香港 01').waitFor();
  await page.locator('[data-connect-button]').click();
  await page.getByRole('status').getByText('This node is unavailable. Choose another line.').waitFor();
  const offer = page.locator('[data-node-offer]');
  await offer.getByText('The chosen node is not responding').waitFor();
  const use = offer.locator('[data-offer-use]');
  await use.filter({ hasText: 'Use 🇯🇵 日本 02 (35 ms)' }).waitFor();
  await offer.locator('.node-offer-note').waitFor({ state: 'detached' });
  // The silent node was tested first; its card no longer shows an old delay.
  assert.equal((await calls(page, 'testDelay'))[0][1][0], '🇭🇰 香港 01');
  assert.equal(await page.locator('[data-node-card] .delay').innerText(), 'Timeout');
  await screenshot(page, 'node-offer');

  await use.click();
  await page.locator('.status', { hasText: 'Connected' }).waitFor();
  await offer.waitFor({ state: 'detached' });
  await page.locator('[data-node-card]').getByText('🇯🇵 日本 02').waitFor();
  assert.equal(await page.locator('[data-node-card] .delay').innerText(), '35 ms');
  const order = (await calls(page)).filter(([name]) => name === 'setProxy' || name === 'startProxy');
  assert.deepEqual(order, [['startProxy'], ['setProxy', 'Lumox', '🇯🇵 日本 02'], ['startProxy']]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('with no node answering the offer says so and tries again on request; closing it ends it', async () => {
  const { page, context } = await openPage(env.browser, env.site, {
    storage,
    hash: '#/home',
    locale: 'en-US',
    desktop: { latencies: {}, deadNodes: ['🇭🇰 香港 01'] },
  });
  await page.locator('[data-node-card]').getByText('🇭🇰 香港 01').waitFor();
  await page.locator('[data-connect-button]').click();
  const offer = page.locator('[data-node-offer]');
  await offer.getByText('No node is responding right now. Try again later.').waitFor();
  assert.equal(await offer.locator('[data-offer-use]').count(), 0);
  await offer.getByRole('button', { name: 'Retry' }).click();
  await page.waitForFunction(() => window.__calls.filter((call) => call[0] === 'testDelay').length === 2);
  await offer.getByText('No node is responding right now. Try again later.').waitFor();
  await offer.getByRole('button', { name: 'Close' }).click();
  await offer.waitFor({ state: 'detached' });
  await context.close();
});

test("the shell's own report of a silent node brings the offer in every language, with no second toast", async () => {
  const cases = [
    ['zh-CN', '当前节点没有响应', '使用 🇯🇵 日本 02（35 ms）'],
    ['zh-TW', '目前節點沒有回應', '使用 🇯🇵 日本 02（35 ms）'],
    ['en-US', 'The chosen node is not responding', 'Use 🇯🇵 日本 02 (35 ms)'],
    ['ja-JP', '選択中の経路が応答しません', '🇯🇵 日本 02 を使う（35 ms）'],
    ['ko-KR', '선택한 경로가 응답하지 않습니다', '🇯🇵 日本 02 사용 (35 ms)'],
  ];
  for (const [locale, title, use] of cases) {
    const { page, context } = await openPage(env.browser, env.site, { storage, hash: '#/home', locale, desktop: { latencies } });
    await page.locator('[data-node-card] .delay').waitFor();
    // The desktop's page script answered the connect tap itself and failed.
    await page.evaluate(() => {
      window.clash.__nativeBridge = true;
      window.dispatchEvent(new CustomEvent('lumox-proxy-state', { detail: { proxyEnabled: false, reason: 'node-unavailable' } }));
    });
    const offer = page.locator('[data-node-offer]');
    await offer.getByText(title).waitFor();
    await offer.locator('[data-offer-use]', { hasText: use }).waitFor();
    assert.equal(await page.locator('.toast').count(), 0, locale);
    await context.close();
  }
});

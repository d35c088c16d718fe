// The account's state on screen: its expiry (null never ends, 0 is not
// usable), the days to the next traffic reset, a lasting banner when the
// plan stops the service or the provider refuses the subscription, and the
// language the panel is asked in.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './support/frontend_harness.mjs';
import { openWith, texts } from './support/frontend_panels.mjs';

const dateText = (unixSeconds) =>
  new Intl.DateTimeFormat('zh-CN', { year: 'numeric', month: '2-digit', day: '2-digit' }).format(new Date(unixSeconds * 1000));

test('expiry and plan state on home, the account screens and the node list', async () => {
  const inAYear = Math.floor(Date.now() / 1000) + 200 * 86400;
  for (const { options, expiry, banner, meLine, profileExpiry, stale } of [
    { options: ['--expired-at', String(inAYear)], expiry: `${dateText(inAYear)} 到期`, banner: null, meLine: `有效期至 ${dateText(inAYear)}`, profileExpiry: dateText(inAYear), stale: null },
    { options: ['--never-expires'], expiry: '长期有效', banner: null, meLine: '长期有效', profileExpiry: '长期有效', stale: null },
    { options: ['--expired-at', '0'], expiry: '已过期', banner: ['expired', '续费'], meLine: '已过期', profileExpiry: '已过期', stale: 'expired' },
    { options: ['--expired-at', '1700000000'], expiry: '已过期', banner: ['expired', '续费'], meLine: '已过期', profileExpiry: '已过期', stale: 'expired' },
    { options: ['--no-plan'], expiry: null, banner: ['noPlan', '购买套餐'], meLine: null, profileExpiry: '—', stale: null },
  ]) {
    const label = options.join(' ');
    const { page, context } = await openWith(options);
    await page.locator('.traffic:not(.is-placeholder)').waitFor();
    if (expiry) assert.equal(await page.locator('.traffic-foot span').nth(1).innerText(), expiry, label);
    const shown = page.locator('[data-plan-banner]');
    if (banner) {
      assert.equal(await shown.getAttribute('data-plan-banner'), banner[0], label);
      assert.equal(await shown.getByRole('button').innerText(), banner[1], label);
    } else {
      assert.equal(await shown.count(), 0, label);
    }

    await page.evaluate(() => (location.hash = '#/me'));
    await page.locator('.tile-grid').waitFor();
    if (meLine) await page.locator('.me-plan', { hasText: new RegExp(` · ${meLine}$`) }).waitFor();

    await page.evaluate(() => (location.hash = '#/profile'));
    const expiryRow = page.locator('.list-row', { hasText: '到期时间' }).locator('.list-value');
    await expiryRow.waitFor();
    assert.equal(await expiryRow.innerText(), profileExpiry, label);

    await page.evaluate(() => (location.hash = '#/route'));
    await page.locator('.route-count').waitFor();
    await page.waitForFunction(() => window.__calls.some((call) => call[0] === 'getServers'));
    assert.deepEqual(await page.locator('[data-stale-note]').evaluateAll((notes) => notes.map((note) => note.dataset.staleNote)), stale ? [stale] : [], label);

    if (banner) {
      await page.evaluate(() => (location.hash = '#/home'));
      await shown.getByRole('button').click();
      await page.locator('[data-plan="1"]').waitFor();
      assert.equal(new URL(page.url()).hash, '#/plans', label);
    }
    await context.close();
  }
});

test('the expired banner looks like part of home in the light and the dark theme', async () => {
  for (const [colorScheme, tag] of [['light', 'zh-CN'], ['dark', 'zh-CN'], ['light', 'en-US']]) {
    const { page, context } = await openWith(['--expired-at', '0'], { colorScheme, storage: { umi_locale: tag } });
    await page.locator('[data-plan-banner]').waitFor();
    await page.locator('.traffic:not(.is-placeholder)').waitFor();
    const box = await page.locator('[data-plan-banner]').boundingBox();
    assert.ok(box.x >= 8 && box.x + box.width <= 412 && box.height <= 90, JSON.stringify(box));
    const name = tag === 'zh-CN' ? colorScheme : `${tag}-${colorScheme}`;
    await screenshot(page, `home-expired-${name}`);
    await page.evaluate(() => (location.hash = '#/route'));
    await page.locator('[data-stale-note]').waitFor();
    await screenshot(page, `route-stale-${name}`);
    await context.close();
  }
});

test('the days to the next reset come from reset_day when next_reset_at is unset', async () => {
  for (const { change, text } of [
    { change: { next_reset_at: null, reset_day: 12 }, text: '12 天后重置' },
    { change: { next_reset_at: null, reset_day: 0 }, text: '今天重置' },
    { change: { next_reset_at: null, reset_day: null }, text: '' },
    { change: { next_reset_at: Math.floor(Date.now() / 1000) + 3 * 86400 - 60, reset_day: 30 }, text: '3 天后重置' },
  ]) {
    const { page, context } = await openWith([]);
    // The panel's own answer with only these members changed.
    await page.route('**/api/v1/user/getSubscribe', async (route) => {
      const answer = await (await route.fetch()).json();
      Object.assign(answer.data, change);
      await route.fulfill({ json: answer });
    });
    await page.reload();
    await page.locator('.traffic:not(.is-placeholder)').waitFor();
    assert.equal(await page.locator('.traffic-foot span').first().innerText(), text, JSON.stringify(change));
    await context.close();
  }
});

test('a subscription download the provider refuses leaves a lasting banner and a note on the node list', async () => {
  const { page, context } = await openWith([], { hash: '#/route', desktop: { subscribeError: 'subscribe HTTP 403' } });
  await page.locator('.route-count').waitFor();
  assert.equal(await page.locator('[data-stale-note]').count(), 0);
  await page.getByRole('button', { name: '刷新' }).click();
  await page.locator('[data-stale-note="refused"]').waitFor();
  assert.match(await page.locator('[data-stale-note]').innerText(), /上次下载/);
  await page.evaluate(() => (location.hash = '#/home'));
  const banner = page.locator('[data-plan-banner="refused"]');
  await banner.waitFor();
  // Lasting: still there once the toast has gone and after other screens.
  await page.locator('.toast').waitFor({ state: 'detached' });
  await page.evaluate(() => (location.hash = '#/me'));
  await page.locator('.tile-grid').waitFor();
  await page.evaluate(() => (location.hash = '#/home'));
  await banner.waitFor();
  assert.equal(await banner.isVisible(), true);
  await context.close();

  // Any other failure is told once, in the toast, and leaves no banner.
  const other = await openWith([], { hash: '#/route', desktop: { subscribeError: 'subscribe HTTP 500' } });
  await other.page.locator('.route-count').waitFor();
  await other.page.getByRole('button', { name: '刷新' }).click();
  await other.page.getByText('subscribe HTTP 500').waitFor();
  assert.equal(await other.page.locator('[data-stale-note]').count(), 0);
  await other.context.close();
});

test('every panel call names the language shown, also after the language changes', async () => {
  for (const tag of ['zh-CN', 'zh-TW', 'en-US', 'ja-JP', 'ko-KR']) {
    const { page, context } = await openWith([], { hash: '#/plans', storage: { umi_locale: tag } });
    const sent = [];
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.startsWith('/api/')) sent.push([new URL(request.url()).pathname, request.headers()['content-language']]);
    });
    await page.reload();
    await page.locator('[data-plan="1"]').waitFor();
    await page.locator('[data-plan="1"] button').click();
    await page.waitForFunction(() => window.__opened.length === 1);
    const paths = sent.map(([path]) => path);
    for (const path of ['/api/v1/user/plan/fetch', '/api/v1/user/comm/config', '/api/v1/guest/comm/config']) assert.ok(paths.includes(path), `${tag}: ${paths}`);
    assert.deepEqual([...new Set(sent.map(([, language]) => language))], [tag], tag);
    await context.close();
  }

  const { page, context } = await openWith([], { hash: '#/me' });
  const sent = [];
  page.on('request', (request) => {
    if (request.url().includes('/api/v1/user/info')) sent.push(request.headers()['content-language']);
  });
  await page.locator('.tile-label', { hasText: '我的账号' }).waitFor();
  await page.locator('[data-language-button]').click();
  await page.locator('[data-language="ko"]').click();
  await page.locator('.tile-label', { hasText: '내 계정' }).waitFor();
  // The screen asks the panel again, now in Korean.
  await page.waitForFunction(() => document.documentElement.lang === 'ko-KR');
  await assertEventually(() => sent.includes('ko-KR'), 'user/info asked again in ko-KR');
  await context.close();
});

async function assertEventually(check, what) {
  for (let i = 0; i < 100 && !check(); i += 1) await new Promise((resolve) => setTimeout(resolve, 50));
  assert.ok(check(), what);
}

test('a failure shown on screen is worded again when the language changes', async () => {
  // Login: a network failure, worded by the front-end.
  const { page, context } = await openWith([], { signedOut: true, storage: {} });
  await page.route('**/api/v1/passport/auth/login', (route) => route.abort());
  await page.locator('input[name="email"]').fill('alice@example.com');
  await page.locator('input[name="password"]').fill('lumox-demo');
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.getByRole('alert').filter({ hasText: '网络连接失败，请稍后重试' }).waitFor();
  await page.locator('[data-language-button]').click();
  await page.locator('[data-language="en"]').click();
  await page.getByRole('alert').filter({ hasText: 'Could not reach the service. Try again later.' }).waitFor();
  await context.close();

});

test('with nothing stored the language follows the system locale', async () => {
  for (const { locale, tag, signIn } of [
    { locale: 'ja-JP', tag: 'ja-JP', signIn: 'サインイン' },
    { locale: 'zh-TW', tag: 'zh-TW', signIn: '登入' },
    { locale: 'ko-KR', tag: 'ko-KR', signIn: '로그인' },
    { locale: 'en-GB', tag: 'en-US', signIn: 'Sign In' },
    { locale: 'fr-FR', tag: 'zh-CN', signIn: '登录' },
  ]) {
    const { page, context } = await openWith([], { signedOut: true, storage: {}, locale });
    await page.getByRole('button', { name: signIn, exact: true }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), tag, locale);
    await context.close();
  }
});

// Every screen of the front-end, signed in with the demo account, in the
// light and the dark theme: each shows the panel's data without a script
// error, and leaves a screenshot under <build>/screenshots/frontend.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { demoLogin, openPage, screenshot, startAll } from './support/frontend_harness.mjs';

let env;
before(async () => {
  env = await startAll();
});
after(async () => {
  await env?.stop();
});

// Each screen with a text that only shows once its data has arrived.
const screens = [
  { name: 'home', hash: '#/home', ready: '标准套餐 Pro' },
  { name: 'route', hash: '#/route', ready: '🇭🇰 香港 01' },
  { name: 'me', hash: '#/me', ready: 'alice@example.com' },
  { name: 'profile', hash: '#/profile', ready: '¥12.50' },
  { name: 'orders', hash: '#/orders', ready: '2025121909413271925' },
  { name: 'plans', hash: '#/plans', ready: '旗舰套餐 Max' },
  { name: 'notices', hash: '#/notices', ready: '元旦线路升级通知' },
];

for (const colorScheme of ['light', 'dark']) {
  test(`every screen renders the demo account's data (${colorScheme})`, async () => {
    const storage = await demoLogin(env.panel.port);
    const { page, context, errors } = await openPage(env.browser, env.site, {
      storage,
      colorScheme,
      desktop: { current: '🇭🇰 香港 01' },
    });
    for (const screen of screens) {
      await page.evaluate((hash) => {
        location.hash = hash;
      }, screen.hash);
      await page.getByText(screen.ready, { exact: false }).first().waitFor();
      await page.waitForLoadState('networkidle');
      await screenshot(page, `${screen.name}-${colorScheme}`);
    }
    // Home while connected, and the account screen in English.
    await page.evaluate(() => {
      location.hash = '#/home';
    });
    await page.locator('[data-connect-button]').click();
    await page.locator('.status.is-on').waitFor();
    await screenshot(page, `home-connected-${colorScheme}`);
    await page.evaluate(() => {
      localStorage.setItem('umi_locale', 'en-US');
      location.hash = '#/me';
    });
    await page.reload();
    await page.getByText('My Account').waitFor();
    await page.waitForLoadState('networkidle');
    await screenshot(page, `me-en-${colorScheme}`);
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await page.getByRole('button', { name: '登录', exact: true }).waitFor();
    await screenshot(page, `login-${colorScheme}`);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

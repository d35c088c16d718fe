// Signing in and out against the stand-in panel: the login keys the desktop
// shell reads, every kind of refusal shown from the panel's own message, and
// a logout that disconnects and forgets the login.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  calls,
  DEMO_EMAIL,
  DEMO_PASSWORD,
  demoLogin,
  openPage,
  startAll,
  startPanel,
  startSite,
} from './support/frontend_harness.mjs';

let env;
before(async () => {
  env = await startAll();
});
after(async () => {
  await env?.stop();
});

async function signIn(page, email, password) {
  await page.getByLabel('邮箱').fill(email);
  await page.getByLabel('密码', { exact: true }).fill(password);
  await page.getByRole('button', { name: '登录', exact: true }).click();
}

test('signing in stores the login under the keys the shell reads and opens home', async () => {
  const { page, context, errors } = await openPage(env.browser, env.site);
  await signIn(page, DEMO_EMAIL, DEMO_PASSWORD);
  await page.getByText('标准套餐 Pro').waitFor();
  assert.equal(new URL(page.url()).hash, '#/home');
  const stored = await page.evaluate(() =>
    Object.fromEntries(['token', 'auth_data', 'authorization', 'is_admin'].map((key) => [key, localStorage.getItem(key)])),
  );
  assert.equal(stored.token, '7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a');
  assert.match(stored.auth_data, /^Bearer [A-Za-z0-9]{48}$/);
  assert.equal(stored.authorization, stored.auth_data);
  assert.equal(stored.is_admin, '0');
  // The traffic summary came from the panel with that credential.
  await page.getByText('12.7 GB').waitFor();
  // The shell wraps the credential with the page's CryptoJS.
  const cipher = await page.evaluate(() => {
    const C = window.CryptoJS;
    const key = C.enc.Utf8.parse('0123456789abcdef');
    return C.AES.encrypt(C.enc.Utf8.parse('{"a":1}'), key, { mode: C.mode.ECB, padding: C.pad.Pkcs7 }).toString();
  });
  assert.equal(cipher, '4Bu2yOikMUYfFkhodEsv7w==');
  assert.deepEqual(errors, []);
  await context.close();
});

test('each refusal shows the panel message and stores nothing', async () => {
  const cases = [
    { label: 'empty fields', email: '', password: '', shown: ['请输入邮箱和密码'] },
    { label: 'wrong password', email: DEMO_EMAIL, password: 'not-the-password', shown: ['邮箱或密码错误'] },
    { label: 'unknown address', email: 'bob@example.com', password: DEMO_PASSWORD, shown: ['邮箱或密码错误'] },
    // A validation refusal lists every field's message, without the summary.
    { label: 'invalid fields', email: 'alice', password: 'short', shown: ['邮箱格式不正确', '密码必须大于 8 个字符'] },
    { label: 'no answer', email: DEMO_EMAIL, password: DEMO_PASSWORD, abort: true, shown: ['网络连接失败，请稍后重试'] },
  ];
  for (const item of cases) {
    const { page, context } = await openPage(env.browser, env.site);
    if (item.abort) await page.route('**/api/v1/passport/auth/login', (route) => route.abort());
    await signIn(page, item.email, item.password);
    const alert = page.getByRole('alert');
    await alert.waitFor();
    assert.equal(await alert.innerText(), item.shown.join('\n'), item.label);
    assert.equal(await page.evaluate(() => localStorage.length), 0, item.label);
    assert.equal(new URL(page.url()).hash, '#/login', item.label);
    // The button is usable again for the next try.
    assert.equal(await page.getByRole('button', { name: '登录', exact: true }).isEnabled(), true, item.label);
    await context.close();
  }
});

test('register and forgot-password open the provider site outside the app', async () => {
  const { page, context } = await openPage(env.browser, env.site);
  await page.evaluate(() => {
    window.__opened = [];
    window.open = (url, target) => {
      window.__opened.push([url, target]);
      return null;
    };
  });
  await page.getByRole('button', { name: '注册账号' }).click();
  await page.getByRole('button', { name: '忘记密码？' }).click();
  await page.waitForFunction(() => window.__opened.length === 2);
  // The site's address is the one the panel's public configuration gives
  // (the stand-in names the address it was asked on).
  const site = env.site.url.replace(/\/$/, '');
  assert.deepEqual(await page.evaluate(() => window.__opened), [
    [`${site}/#/register`, '_blank'],
    [`${site}/#/forgetpassword`, '_blank'],
  ]);
  assert.equal(new URL(page.url()).hash, '#/login');
  await context.close();
});

test('five wrong passwords lock the address and the lock message is shown', async () => {
  // A panel of its own: the lock lasts an hour.
  const panel = await startPanel();
  const site = await startSite(panel.port);
  const { page, context } = await openPage(env.browser, site);
  for (let attempt = 0; attempt < 5; attempt += 1) {
    await signIn(page, 'ALICE@example.com', `wrong-password-${attempt}`);
    await page.getByRole('alert').waitFor();
    await page.getByRole('button', { name: '登录', exact: true }).and(page.locator(':enabled')).waitFor();
  }
  await signIn(page, DEMO_EMAIL, DEMO_PASSWORD);
  await page.getByRole('alert').getByText('密码错误次数过多，请 60 分钟后再试').waitFor();
  await context.close();
  await site.stop();
  await panel.stop();
});

test('logging out disconnects, clears the login and profile keys, and shows login', async () => {
  const storage = await demoLogin(env.panel.port);
  const { page, context } = await openPage(env.browser, env.site, {
    hash: '#/me',
    storage: { ...storage, user: '{"email":"alice@example.com"}', userInfo: '{}', umi_locale: 'zh-CN' },
  });
  await page.getByText('alice@example.com').first().waitFor();
  await page.locator('[data-tile="logout"]').click();
  await page.getByRole('button', { name: '登录', exact: true }).waitFor();
  assert.equal(new URL(page.url()).hash, '#/login');
  assert.equal((await calls(page, 'closeProxy')).length, 1);
  const left = await page.evaluate(() => Object.keys(localStorage).sort());
  assert.deepEqual(left, ['umi_locale']);
  // A reload stays signed out.
  await page.reload();
  await page.getByRole('button', { name: '登录', exact: true }).waitFor();
  await context.close();
});

test('an expired session on a user route returns to login with a notice', async () => {
  const { page, context } = await openPage(env.browser, env.site, {
    storage: { token: '7c1f0d3a9e8b4c2d6f5a1b0e9d8c7b6a', auth_data: 'Bearer expired', authorization: 'Bearer expired' },
  });
  await page.getByRole('alert').getByText('登录已过期，请重新登录').waitFor();
  assert.equal(new URL(page.url()).hash, '#/login');
  assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
  await context.close();
});

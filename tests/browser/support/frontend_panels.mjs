// Front-end tests against stand-in panels started with different switches
// (currency, no app_url, no plan, expiry): one panel and site per set of
// switches, shared by a file's tests, and one browser.
import { after, before } from 'node:test';
import { demoLogin, launchBrowser, openPage, startPanel, startSite } from './frontend_harness.mjs';

let browser;
const panels = new Map();
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  for (const started of panels.values()) {
    const { panel, site } = await started;
    await site.stop();
    await panel.stop();
  }
  panels.clear();
});

// The stand-in panel started with `options`, the site in front of it, and
// the demo account's login on it.
export function panelWith(options = []) {
  const key = JSON.stringify(options);
  if (!panels.has(key)) {
    panels.set(
      key,
      (async () => {
        const panel = await startPanel(options);
        const site = await startSite(panel.port);
        return { panel, site, storage: await demoLogin(panel.port) };
      })(),
    );
  }
  return panels.get(key);
}

// window.open records instead of opening: without the desktop shell's
// electron module the front-end opens outside links through it.
function recordOpened() {
  window.__opened = [];
  window.open = (url) => {
    window.__opened.push(url);
    return null;
  };
}

// A signed-in page on the panel started with `panelOptions`; `pageOptions`
// as for openPage (its storage goes over the login's).
export async function openWith(panelOptions, pageOptions = {}) {
  const env = await panelWith(panelOptions);
  const storage = pageOptions.signedOut ? pageOptions.storage : { ...env.storage, ...pageOptions.storage };
  const opened = await openPage(browser, env.site, { ...pageOptions, storage });
  await opened.context.addInitScript(recordOpened);
  await opened.page.evaluate(recordOpened);
  return { ...opened, env };
}

export const texts = (locator) => locator.evaluateAll((elements) => elements.map((element) => element.innerText.trim()));

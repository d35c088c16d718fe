// The product in Chromium: the built front-end (<build>/resources/dist) with
// the real page script, wired to a real lumox-headless whose core is the
// stand-in, and the stand-in panel behind the native relay. The window is the
// app's 420 x 560.
import fs from "node:fs";
import path from "node:path";
import { buildDir, launchBrowser, openPage, startHost, startPanel, waitFor } from "./harness.mjs";
import { startSite } from "./frontend_harness.mjs";
import { callHost, login } from "./screens.mjs";

export const productScreenshotDir = path.join(buildDir, "screenshots", "product");

const languageTags = { zh: "zh-CN", zhHant: "zh-TW", en: "en-US", ja: "ja-JP", ko: "ko-KR" };

// The subscription address of the demo account on panel.
export function subscribeUrl(panel, data) {
  return `${panel.url}/api/v1/client/subscribe?token=${encodeURIComponent(data.token)}&flag=clash.meta`;
}

// A signed-in front-end in `language`, after `prepare(host, panel, data)`
// (run before the page opens: install a subscription, pick a node).
export async function startProduct({ language = "zh", panelArgs = [], hash = "#/home", prepare } = {}) {
  const stops = [];
  const stop = async () => {
    for (const fn of stops.reverse()) await fn().catch(() => {});
  };
  try {
    const panel = await startPanel({ args: panelArgs });
    stops.push(panel.stop);
    const site = await startSite(panel.port);
    stops.push(site.stop);
    const host = await startHost();
    stops.push(host.stop);
    const browser = await launchBrowser();
    stops.push(() => browser.close());
    const data = await login(panel);
    if (prepare) await prepare(host, panel, data);
    const storage = `(() => {
      if (sessionStorage.getItem("__productStorage")) return;
      sessionStorage.setItem("__productStorage", "1");
      localStorage.setItem("token", ${JSON.stringify(data.token)});
      localStorage.setItem("auth_data", ${JSON.stringify(data.auth_data)});
      localStorage.setItem("umi_locale", ${JSON.stringify(languageTags[language])});
    })();`;
    const { context, page } = await openPage(browser, host, {
      apiBase: panel.url,
      initScripts: [storage],
      contextOptions: { viewport: { width: 420, height: 560 }, colorScheme: "light" },
    });
    page.on("dialog", (dialog) => dialog.accept());
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(site.url + hash);
    await page.waitForFunction(() => window.clash && window.clash.__nativeBridge);
    const call = (name, args) => callHost(host, name, args);
    const settings = () => JSON.parse(fs.readFileSync(path.join(host.dataFolder, "lumox-local.json"), "utf8"));
    return { panel, site, host, browser, context, page, data, errors, call, settings, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

export async function productScreenshot(page, name) {
  fs.mkdirSync(productScreenshotDir, { recursive: true });
  await page.screenshot({ path: path.join(productScreenshotDir, `${name}.png`) });
}

export { callHost, waitFor };

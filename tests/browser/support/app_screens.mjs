// The built front-end (<build>/resources/dist) with the page script, over a
// real lumox-headless running the stand-in core on the stand-in panel's
// subscription: the screens as the desktop app shows them, the front-end's
// own and the page script's (grid, picker, tickets, toast) together, in a
// 420 x 560 window.
import fs from "node:fs";
import path from "node:path";
import { buildDir, launchBrowser, openPage, startHost, startPageServer, startPanel } from "./harness.mjs";
import { callHost, login } from "./screens.mjs";

const distDir = path.join(buildDir, "resources", "dist");
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml",
  ".png": "image/png", ".woff2": "font/woff2", ".json": "application/json" };

// Every file of dist as a route of the page server; "/" is index.html.
function distRoutes() {
  const routes = {};
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const file = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(file);
      else routes["/" + path.relative(distDir, file).split(path.sep).join("/")] =
        { type: types[path.extname(file)] || "application/octet-stream", body: fs.readFileSync(file) };
    }
  };
  walk(distDir);
  routes["/"] = routes["/index.html"];
  return routes;
}

// The front-end's language tags by the page script's language codes.
export const languages = { zh: "zh-CN", zhHant: "zh-TW", en: "en-US", ja: "ja-JP", ko: "ko-KR" };

export async function startAppScreens() {
  const stops = [];
  const stop = async () => {
    for (const fn of stops.reverse()) await fn().catch(() => {});
  };
  try {
    const panel = await startPanel();
    stops.push(panel.stop);
    const server = await startPageServer({ routes: distRoutes() });
    stops.push(server.stop);
    const host = await startHost();
    stops.push(host.stop);
    const browser = await launchBrowser();
    stops.push(() => browser.close());
    const data = await login(panel);
    await callHost(host, "updateConfig",
      [`${panel.url}/api/v1/client/subscribe?token=${encodeURIComponent(data.token)}&flag=clash.meta`]);
    // A page in `language` ("zh-CN"…) and `colorScheme`, signed in unless
    // `signedOut`, opened at `hash`.
    const open = async ({ language, colorScheme, hash = "#/home", signedOut = false }) => {
      const storage = signedOut ? { umi_locale: language }
        : { token: data.token, auth_data: data.auth_data, authorization: data.auth_data, umi_locale: language };
      const seed = `(() => {
        if (sessionStorage.getItem("__seeded")) return;
        sessionStorage.setItem("__seeded", "1");
        for (const [key, value] of Object.entries(${JSON.stringify(storage)})) localStorage.setItem(key, value);
      })();`;
      const { context, page } = await openPage(browser, host, {
        apiBase: panel.url, initScripts: [seed], contextOptions: { viewport: { width: 420, height: 560 }, colorScheme },
      });
      const errors = [];
      page.on("pageerror", (error) => errors.push(error.message));
      page.on("dialog", (dialog) => dialog.accept());
      await page.goto(server.url + "/" + hash);
      return { context, page, errors };
    };
    return { panel, server, host, browser, data, open, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

// Real-browser harness: Debian's chromium (driven by playwright-core) with the
// page script injected at document start in every frame, wired to a real
// lumox-headless, with the stand-in panel behind the relay.
//
// API (all async unless noted):
//   startPanel({ args = [] })          -> { port, url, stop() }
//       build/bin/lumox-standin-panel on a free port (or --port in args).
//   startPageServer({ routes = {} })   -> { url, stop() }
//       a node http server on 127.0.0.1 serving tests/browser/pages/ and the
//       extra routes { "/path": { type, body, headers } } ("/" gives a bare page).
//   startHost({ profile })             -> host
//       lumox-headless with a fresh --home, --resources build/resources and
//       --tools holding recording fakes (gsettings, kwriteconfig5, xdg-open,
//       pkill scoped to this home). host.send(object) writes one input line;
//       host.onLine(fn) sees every printed JSON line; host.logText() is the
//       diagnostic log; host.waitForLog(re) polls it; host.toolCalls(name)
//       lists a fake tool's argument lines; host.home is the home folder;
//       host.stop() shuts it down (and kills cores left in its home).
//   pageScriptWithModules()            -> the page script bundled from page/ (and
//       the build's generated module) by tests/page/bundle_for_tests.mjs, which
//       hands every module's exports over as window.__lumoxPageModules
//       ({ "login_state.js": { nativeLogout, … }, … }): pass it as pageScript
//       to reach functions kept inside the script.
//   openPage(browser, host, { url, apiBase, cryptoJs, initScripts, pageScript = true, contextOptions })
//       -> { context, page }: a new context (playwright's newContext options:
//       viewport, colorScheme…) whose window.webkit.messageHandlers
//       .nativeBridge/.nativeLog post { message: NAME, body: BODY } to the host's
//       stdin, whose every {"evaluate": …} line is evaluated in the main frame
//       in order; init scripts run in this order: the handlers, apiBase (sets
//       window.__LUMOX_API_BASE__), crypto-js from node_modules when cryptoJs,
//       the caller's initScripts, then the page script printed by
//       `lumox-headless --print-page-script` (pageScript: a text replaces it;
//       false leaves it out).
//   launchBrowser({ args })            -> a playwright Browser on /usr/bin/chromium.
//   startSession({ panelArgs, routes, cryptoJs, initScripts, apiBase, pageScript, path })
//       -> { panel, server, host, browser, context, page, logs(), stop() }:
//       all of the above in one; apiBase defaults to the panel's address;
//       logs() are the page's lines that reached the diagnostic log.
//   waitFor(check, { limitMs, what })  polls check() until truthy (returned).
// The fixed core ports (33210–33212) are used by whatever core the host runs:
// run these tests inside a private network namespace
// (unshare -n sh -c 'ip link set lo up && …').
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "..", "..", "..");
export const buildDir = path.resolve(process.env.LUMOX_BUILD_DIR || path.join(repoRoot, "build"));
const binDir = path.join(buildDir, "bin");
const pagesDir = path.join(repoRoot, "tests", "browser", "pages");

export async function waitFor(check, { limitMs = 10000, what = "condition" } = {}) {
  const until = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out after ${limitMs} ms waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Resolves with the first stdout line of child that parses as JSON and fits.
function firstJsonLine(child, fits, what) {
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error(`${what} printed nothing in time`)), 15000);
    lines.on("line", (line) => {
      try {
        const value = JSON.parse(line);
        if (fits(value)) {
          clearTimeout(timer);
          resolve(value);
        }
      } catch {
        // Not a JSON line.
      }
    });
    child.once("exit", (code) => reject(new Error(`${what} exited (${code}) before it was ready`)));
  });
}

async function stopChild(child, limitMs = 5000) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once("exit", resolve));
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), limitMs);
  await exited;
  clearTimeout(timer);
}

export async function startPanel({ args = [] } = {}) {
  const child = spawn(path.join(binDir, "lumox-standin-panel"), args.includes("--port") ? args : ["--port", "0", ...args],
    { stdio: ["ignore", "pipe", "inherit"] });
  const { port } = await firstJsonLine(child, (value) => typeof value.port === "number", "lumox-standin-panel");
  return { port, url: `http://127.0.0.1:${port}`, stop: () => stopChild(child) };
}

const mimeTypes = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
  ".css": "text/css", ".json": "application/json" };

export async function startPageServer({ routes = {} } = {}) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    const route = routes[url.pathname] || (url.pathname === "/" ? { body: "<!doctype html><html><head></head><body></body></html>" } : null);
    if (route) {
      response.writeHead(route.status || 200, { "Content-Type": route.type || "text/html; charset=utf-8", ...route.headers });
      response.end(route.body);
      return;
    }
    const file = path.join(pagesDir, path.normalize(url.pathname).replace(/^([/\\])+/, ""));
    if (!file.startsWith(pagesDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
      return;
    }
    response.writeHead(200, { "Content-Type": mimeTypes[path.extname(file)] || "application/octet-stream" });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    stop: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

function writeTool(toolsDir, name, body = "") {
  const tool = path.join(toolsDir, name);
  fs.writeFileSync(tool, `#!/bin/sh\nprintf '%s\\n' "$*" >> '${tool}.calls'\n${body}\nexit 0\n`, { mode: 0o700 });
}

let pageScriptText = null;
export function pageScript() {
  if (pageScriptText === null) {
    const run = spawnSync(path.join(binDir, "lumox-headless"), ["--print-page-script"], { encoding: "utf8", maxBuffer: 64 << 20 });
    if (run.status !== 0) throw new Error(`lumox-headless --print-page-script failed: ${run.stderr}`);
    pageScriptText = run.stdout;
  }
  return pageScriptText;
}

export function pageScriptWithModules() {
  return createRequire(import.meta.url)("../../page/page_script.js").pageBundles().pageWithModules;
}

export async function startHost({ profile = "linux" } = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "lumox-browser-"));
  const toolsDir = path.join(home, "tools");
  fs.mkdirSync(toolsDir);
  writeTool(toolsDir, "gsettings", `if [ "$1" = list-schemas ]; then printf 'org.gnome.system.proxy\\n'; fi`);
  writeTool(toolsDir, "kwriteconfig5");
  writeTool(toolsDir, "xdg-open");
  // Stale cores are killed for real, but only those started from this home.
  writeTool(toolsDir, "pkill", `if [ "$1" = -9 ]; then signal=-9; else signal=-15; fi\n` +
    `/usr/bin/pkill $signal -f '${home}/.*config.yaml'`);
  const child = spawn(path.join(binDir, "lumox-headless"),
    ["--home", home, "--resources", path.join(buildDir, "resources"), "--tools", toolsDir, "--profile", profile],
    // The desktop programs are fakes: the host's own GSettings stay in
    // memory, so GNOME's settings never reach the machine's dconf.
    { stdio: ["pipe", "pipe", "inherit"], env: { ...process.env, GSETTINGS_BACKEND: "memory" } });
  const listeners = new Set();
  readline.createInterface({ input: child.stdout }).on("line", (line) => {
    let value;
    try {
      value = JSON.parse(line);
    } catch {
      return;
    }
    for (const listener of listeners) listener(value);
  });
  const dataFolder = profile === "darwin" ? path.join(home, "Library", "Application Support", "lumox")
    : path.join(home, ".local", "share", "lumox");
  const logFile = path.join(dataFolder, "native-webview.log");
  const host = {
    home,
    dataFolder,
    send(value) {
      if (child.stdin.writable) child.stdin.write(JSON.stringify(value) + "\n");
    },
    onLine(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    logText: () => (fs.existsSync(logFile) ? fs.readFileSync(logFile, "utf8") : ""),
    waitForLog: (pattern, options) => waitFor(() => pattern.test(host.logText()), { what: `log ${pattern}`, ...options }),
    toolCalls(name) {
      const file = path.join(toolsDir, name + ".calls");
      return fs.existsSync(file) ? fs.readFileSync(file, "utf8").split("\n").filter(Boolean) : [];
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.once("exit", resolve));
        host.send({ op: "shutdown" });
        const timer = setTimeout(() => child.kill("SIGKILL"), 15000);
        await exited;
        clearTimeout(timer);
      }
      spawnSync("/usr/bin/pkill", ["-9", "-f", home]);
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
  return host;
}

export function launchBrowser({ args = [] } = {}) {
  return chromium.launch({ executablePath: process.env.LUMOX_CHROMIUM || "/usr/bin/chromium", headless: true, args });
}

// The page's end of the transport: what a WKWebView-style host gives the page.
const messageHandlersScript = `(() => {
  const post = (name) => ({ postMessage: (body) => { window.__lumoxHostPost(name, body); } });
  window.webkit = { messageHandlers: { nativeBridge: post("nativeBridge"), nativeLog: post("nativeLog") } };
})();`;

export async function openPage(browser, host, {
  url, apiBase, cryptoJs = false, initScripts = [], pageScript: inject = true, contextOptions = {},
} = {}) {
  const context = await browser.newContext(contextOptions);
  await context.exposeBinding("__lumoxHostPost", (_source, name, body) => {
    host.send({ message: name, body });
  });
  await context.addInitScript({ content: messageHandlersScript });
  if (apiBase) await context.addInitScript({ content: `window.__LUMOX_API_BASE__ = ${JSON.stringify(apiBase)};` });
  if (cryptoJs) {
    await context.addInitScript({ path: path.join(repoRoot, "node_modules", "crypto-js", "crypto-js.js") });
  }
  for (const script of initScripts) await context.addInitScript(typeof script === "string" ? { content: script } : script);
  if (inject) await context.addInitScript({ content: typeof inject === "string" ? inject : pageScript() });
  const page = await context.newPage();
  // Answers are evaluated one after another, in the order the host printed them.
  let evaluations = Promise.resolve();
  const unsubscribe = host.onLine((line) => {
    if (typeof line.evaluate !== "string") return;
    evaluations = evaluations.then(() => page.mainFrame().evaluate(line.evaluate).catch(() => {
      // The document went away (reload, close): the answer is lost, as in the app.
    }));
  });
  context.on("close", unsubscribe);
  if (url) await page.goto(url);
  return { context, page };
}

export async function startSession({
  panelArgs = [], routes = {}, cryptoJs = false, initScripts = [], apiBase, pageScript: inject = true,
  path: pagePath = "/", browserArgs = [],
} = {}) {
  const stops = [];
  const stop = async () => {
    for (const fn of stops.reverse()) await fn().catch(() => {});
  };
  try {
    const panel = await startPanel({ args: panelArgs });
    stops.push(panel.stop);
    const server = await startPageServer({ routes });
    stops.push(server.stop);
    const host = await startHost();
    stops.push(host.stop);
    const browser = await launchBrowser({ args: browserArgs });
    stops.push(() => browser.close());
    const { context, page } = await openPage(browser, host, {
      url: server.url + pagePath, apiBase: apiBase === undefined ? panel.url : apiBase, cryptoJs, initScripts, pageScript: inject,
    });
    const logs = () => host.logText().split("\n").filter(Boolean);
    return { panel, server, host, browser, context, page, logs, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

// Builds the page script the way the build does (page/bundle_page_script.mjs,
// through tests/page/bundle_for_tests.mjs) and runs it in a fake browser
// window (a vm context) with a recording native host.
"use strict";

const childProcess = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const repoRoot = path.join(__dirname, "..", "..");
const pageDir = path.join(repoRoot, "page");
// The build settings module is read where the build generated it.
const buildDir = path.resolve(process.env.LUMOX_BUILD_DIR || path.join(repoRoot, "build"));
const buildSettingsFile = path.join(buildDir, "generated", "page", "build_settings.js");

let bundles = null;

// The bundles of tests/page/bundle_for_tests.mjs, built once per test process.
function pageBundles() {
  if (bundles === null) {
    if (!fs.existsSync(buildSettingsFile)) {
      throw new Error(`${buildSettingsFile} is missing: configure the build first (cmake -S . -B ${buildDir})`);
    }
    const text = childProcess.execFileSync(process.execPath, [path.join(__dirname, "bundle_for_tests.mjs"), buildSettingsFile],
      { encoding: "utf8", maxBuffer: 64 << 20 });
    bundles = JSON.parse(text);
  }
  return bundles;
}

// From the modules a test bundle handed over (window.__lumoxPageModules), the
// names a test imports: { "api_base.js": ["apiBase", ...], ... } gives
// { apiBase, ... }. A module or name the page does not export fails at once.
function importFrom(modules, imports) {
  const imported = {};
  if (!modules) throw new Error("the page script did not install itself in this window");
  for (const [file, names] of Object.entries(imports)) {
    const module = modules[file];
    if (!module) throw new Error(`page/${file} is not a module of the page script`);
    for (const name of names) {
      if (!(name in module)) throw new Error(`page/${file} does not export ${name}`);
      imported[name] = module[name];
    }
  }
  return imported;
}

// A window holding `globals`, whose console records its calls and whose
// native host (absent with host: false) records every posted body as the
// host receives it: a structured clone. It runs the bridge runtime and the
// error forwarding, which need no DOM (the other modules run in jsdom,
// page_dom.js); imports as for importFrom.
function createPage({ host = true, globals = {}, imports = { "bridge_runtime.js": ["callNative", "nativeLog", "pending"] } } = {}) {
  const posted = { nativeBridge: [], nativeLog: [] };
  const consoleCalls = [];
  const listeners = new Map();
  const recorder = (handlerName) => ({ postMessage: (body) => posted[handlerName].push(structuredClone(body)) });
  const window = vm.createContext({
    ...globals,
    console: {
      warn: (...values) => consoleCalls.push({ level: "warn", values }),
      error: (...values) => consoleCalls.push({ level: "error", values }),
    },
    addEventListener: (type, listener) => listeners.set(type, [...(listeners.get(type) ?? []), listener]),
  });
  window.window = window;
  if (host) window.webkit = { messageHandlers: { nativeBridge: recorder("nativeBridge"), nativeLog: recorder("nativeLog") } };
  const script = new vm.Script(pageBundles().runtime, { filename: "page_script.js" });
  return {
    window,
    posted,
    consoleCalls,
    get imported() {
      return importFrom(window.__lumoxPageModules, imports);
    },
    run: () => script.runInContext(window),
    dispatch: (type, event) => (listeners.get(type) ?? []).forEach((listener) => listener.call(window, event)),
  };
}

// A page that has run the page script once.
function loadPageScript(options) {
  const page = createPage(options);
  page.run();
  return page;
}

module.exports = { pageBundles, importFrom, loadPageScript, buildDir, buildSettingsFile, pageDir };

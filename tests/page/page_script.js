// Builds the page script the way page/join_page_script.cmake does and runs it
// in a fake browser window (a vm context) with a recording native host.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const repoRoot = path.join(__dirname, "..", "..");
const pageDir = path.join(repoRoot, "page");
// Parts written as templates are read where the build filled them in.
const buildDir = path.resolve(process.env.LUMOX_BUILD_DIR || path.join(repoRoot, "build"));
const generatedPageDir = path.join(buildDir, "generated", "page");
const partsMarker = "// @PAGE_SCRIPT_PARTS@\n";

// The parts named in page/parts.txt, in order, picked as CMake picks them:
// lines that do not start with "#" and end in ".js".
function readParts() {
  return fs.readFileSync(path.join(pageDir, "parts.txt"), "utf8")
    .replace(/\r/g, "")
    .split("\n")
    .filter((line) => /^[^#].*\.js$/.test(line))
    .map((line) => {
      const templated = fs.existsSync(path.join(pageDir, line + ".in"));
      const file = path.join(templated ? generatedPageDir : pageDir, line);
      if (templated && !fs.existsSync(file)) {
        throw new Error(`${file} is missing: configure the build first (cmake -S . -B ${buildDir})`);
      }
      return { file, name: path.basename(file), text: fs.readFileSync(file, "utf8") };
    });
}

// Each part under a "// ---- <file name>" line, in place of the wrapper's marker line.
function joinPageScript(parts = readParts()) {
  const wrapper = fs.readFileSync(path.join(pageDir, "page_script_wrapper.js.txt"), "utf8");
  const markerAt = wrapper.indexOf(partsMarker);
  if (markerAt === -1) throw new Error("page_script_wrapper.js.txt lacks its parts marker line");
  const body = parts.map(({ name, text }) => `// ---- ${name}\n${text}\n`).join("");
  return wrapper.slice(0, markerAt) + body + wrapper.slice(markerAt + partsMarker.length);
}

// A last part that hands scoped runtime state to the tests, the way later
// parts of the page script reach it; it also counts the runs that got this far.
const probePart = {
  name: "probe.js",
  text: "window.__probe = { callNative, nativeLog, pending };\n" +
    "window.__probeRuns = (window.__probeRuns || 0) + 1;",
};

// The parts these vm pages run: the bridge runtime and the error forwarding,
// which need no DOM. The other parts run in jsdom (page_dom.js).
const runtimePartNames = new Set(["bridge_runtime.js", "error_forwarding.js"]);

// A window holding `globals`, whose console records its calls and whose
// native host (absent with host: false) records every posted body as the
// host receives it: a structured clone.
function createPage({ host = true, globals = {} } = {}) {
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
  const script = new vm.Script(joinPageScript([...readParts().filter(({ name }) => runtimePartNames.has(name)), probePart]), { filename: "page_script.js" });
  return {
    window,
    posted,
    consoleCalls,
    get probe() {
      return window.__probe;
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

module.exports = { readParts, joinPageScript, loadPageScript, buildDir };

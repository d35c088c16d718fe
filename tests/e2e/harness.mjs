// Runs the real desktop app under the test's X server and session bus with
// a fresh home, fake OS tools and the fixture front-end, and reads its
// diagnostic log, its window and its tray item.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
// The build tree whose programs run: build/ unless LUMOX_BUILD_DIR names another.
export const bin = (name) => path.join(root, process.env.LUMOX_BUILD_DIR ?? "build", "bin", name);
const fixtureDist = path.join(root, "tests", "e2e", "fixtures", "dist");

export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns something truthy; fails after `limitMs`.
export async function until(probe, what, limitMs = 15000) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
    await pause(25);
  }
}

function writeTool(folder, name, body) {
  const file = path.join(folder, name);
  fs.writeFileSync(file, `#!/bin/sh\n${body}\n`, { mode: 0o755 });
}

// A local web server of another origin; records every path it is asked for.
export async function startServer(pages = {}) {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    const page = pages[request.url.split("?")[0]];
    response.writeHead(page ? 200 : 404, { "content-type": "text/html" });
    response.end(page ?? "<p>test server</p>");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { port: server.address().port, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

export function xdotool(...args) {
  return execFileSync("xdotool", args, { encoding: "utf8" }).trim();
}

export class App {
  // `config` goes beside the front-end as e2e.json, for the fixture's
  // scenarios; `dist` is the front-end the app serves (the fixture's unless named).
  constructor(config, { dist = fixtureDist } = {}) {
    this.folder = fs.mkdtempSync(path.join(os.tmpdir(), "lumox-e2e-"));
    this.home = path.join(this.folder, "home");
    this.tools = path.join(this.folder, "tools");
    this.resources = path.join(this.folder, "resources");
    this.opened = path.join(this.folder, "opened.txt");
    this.gsettings = path.join(this.folder, "gsettings.txt");
    fs.mkdirSync(this.home);
    fs.mkdirSync(this.tools);
    fs.cpSync(dist, path.join(this.resources, "dist"), { recursive: true });
    if (config) fs.writeFileSync(path.join(this.resources, "dist", "e2e.json"), JSON.stringify(config));
    writeTool(this.tools, "xdg-open", `printf '%s\\n' "$@" >> '${this.opened}'`);
    writeTool(this.tools, "gsettings",
      `case "$1" in list-schemas) echo org.gnome.system.proxy; exit 0;; esac\nprintf '%s\\n' "$*" >> '${this.gsettings}'`);
    writeTool(this.tools, "pkill", "exit 1");
    this.logFile = path.join(this.home, ".local", "share", "lumox", "native-webview.log");
  }

  // Starts the app; `settings` is written first as its settings file.
  launch(settings, spawnOptions) {
    if (settings) {
      fs.mkdirSync(path.dirname(this.logFile), { recursive: true, mode: 0o700 });
      fs.writeFileSync(path.join(path.dirname(this.logFile), "lumox-local.json"), JSON.stringify(settings), { mode: 0o600 });
    }
    return this.spawnApp(spawnOptions);
  }

  // The GNOME proxy modes the app set, in order.
  proxyModes() {
    try {
      return fs.readFileSync(this.gsettings, "utf8").split("\n").filter((line) => / mode /.test(line)).map((line) => line.split(" ").pop());
    } catch {
      return [];
    }
  }

  // `home` is the spelling of the home folder on the command line; with
  // `umask` the app starts under that umask; `env` replaces its environment.
  spawnApp({ home = this.home, umask, env = process.env } = {}) {
    const args = ["--home", home, "--resources", this.resources, "--tools", this.tools];
    // The desktop programs are fakes: the app's own GSettings stay in GLib's
    // memory backend, which it treats as no store, so GNOME's settings go to
    // the fake gsettings and never to the machine's dconf.
    const options = { stdio: ["ignore", "ignore", "pipe"], env: { ...env, GSETTINGS_BACKEND: "memory" } };
    const child = umask === undefined
      ? spawn(bin("lumox"), args, options)
      : spawn("/bin/sh", ["-c", `umask ${umask} && exec "$0" "$@"`, bin("lumox"), ...args], options);
    child.stderrText = "";
    child.stderr.on("data", (chunk) => (child.stderrText += chunk));
    child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
    if (!this.process) this.process = child;
    return child;
  }

  log() {
    try {
      return fs.readFileSync(this.logFile, "utf8");
    } catch {
      return "";
    }
  }

  lines(pattern) {
    return this.log().split("\n").filter((line) => pattern.test(line));
  }

  waitForLog(pattern, limitMs) {
    return until(() => this.lines(pattern)[0], `log line ${pattern}`, limitMs);
  }

  openedAddresses() {
    try {
      return fs.readFileSync(this.opened, "utf8").split("\n").filter(Boolean);
    } catch {
      return [];
    }
  }

  // Generous: the first web view of a run, on a loaded machine, can take long to map.
  async mainWindow() {
    return until(() => {
      try {
        return xdotool("search", "--onlyvisible", "--pid", String(this.process.pid), "--name", "^Lumox$").split("\n")[0];
      } catch {
        return null;
      }
    }, "the main window", 45000);
  }

  async stop() {
    if (this.process.exitCode === null && this.process.signalCode === null) this.process.kill("SIGTERM");
    await this.process.exited;
    // The web view's storage process may still be writing the page's local
    // storage into the folder for a while after the app has ended (seconds
    // on a loaded machine). A folder it still holds is left in /tmp rather
    // than failing the test that used it.
    try {
      fs.rmSync(this.folder, { recursive: true, force: true, maxRetries: 50, retryDelay: 200 });
    } catch (error) {
      console.warn(`left ${this.folder}: ${error.message}`);
    }
  }
}

// The colour of one pixel of a window's picture, as "#rrggbb".
export function pixelOf(windowId, x, y, file) {
  execFileSync("import", ["-window", windowId, file]);
  const text = execFileSync("convert", [file, "-format", `%[hex:p{${x},${y}}]`, "info:"], { encoding: "utf8" });
  return "#" + text.trim().slice(0, 6).toLowerCase();
}

// Figures of the real desktop app beside a bare web view (bench/bare_web_view.cpp:
// one window of the same size, the same front-end over the same scheme, a
// message handler that answers at once), under the caller's X server and
// session bus. Both load the build's real front-end (resources/dist), with
// bench/desktop_probe.js added to the head of its page; they take turns
// (bare, app, bare, app, …) so that a passing load on the machine falls on
// both alike. Measured for each: launch to the window's load event and to the
// front-end's first screen rendered (times the probe takes in the page),
// memory a second after that (the process alone, and with its WebKit
// processes), and bridge round trips ("getSettings" page -> native -> page)
// per second, one at a time and 16 in flight, in launches of their own.
// Run by scripts/bench as: xvfb-run -a dbus-run-session -- node bench/desktop_figures.mjs
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { App, bin, pause, root, until } from "../tests/e2e/harness.mjs";

const launches = 5;
const roundTrips = 5000;
const dist = path.join(root, process.env.LUMOX_BUILD_DIR ?? "build", "resources", "dist");

function memoryOf(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const kib = (text, key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, "m").exec(text)?.[1] ?? 0);
  return {
    rss: kib(status, "VmRSS"),
    anon: kib(status, "RssAnon"),
    pss: kib(rollup, "Pss"),
    // Pages no other process shares: what the process itself owns.
    own: kib(rollup, "Private_Clean") + kib(rollup, "Private_Dirty"),
  };
}

function childrenOf(pid) {
  const found = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (parent === pid) found.push(Number(entry));
    } catch {
      // The process ended meanwhile.
    }
  }
  return found;
}

function memoryWithHelpers(pid) {
  const own = memoryOf(pid);
  const helpers = childrenOf(pid).map(memoryOf);
  return {
    own,
    rss: own.rss + helpers.reduce((sum, one) => sum + one.rss, 0),
    pss: own.pss + helpers.reduce((sum, one) => sum + one.pss, 0),
    processes: 1 + helpers.length,
  };
}

// A copy of the front-end whose page runs the probe first of all.
function probedFrontend(calls) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "lumox-figures-dist-"));
  fs.cpSync(dist, folder, { recursive: true });
  const page = path.join(folder, "index.html");
  const probe = fs.readFileSync(path.join(root, "bench", "desktop_probe.js"), "utf8");
  const html = fs.readFileSync(page, "utf8");
  if (!html.includes("<head>")) throw new Error(`no <head> in ${page}`);
  fs.writeFileSync(page, html.replace("<head>", `<head>\n<script>const benchRoundTrips = ${calls};\n${probe}</script>`));
  return folder;
}

// The app, as the desktop tests run it; the probe's lines go to its log.
class AppRun {
  constructor(frontend) {
    this.app = new App(undefined, { dist: frontend });
  }
  launch() {
    this.app.launch();
  }
  get pid() {
    return this.app.process.pid;
  }
  report(name, limitMs) {
    const pattern = new RegExp(`\\] bench\\.${name} (.*)$`);
    return until(() => this.app.lines(pattern).map((line) => pattern.exec(line)[1])[0], `the app's bench.${name}`, limitMs);
  }
  stop() {
    return this.app.stop();
  }
}

// The bare web view; the probe's lines come on its standard output.
class BareRun {
  constructor(frontend, answerFile) {
    this.frontend = frontend;
    this.answerFile = answerFile;
    this.folder = fs.mkdtempSync(path.join(os.tmpdir(), "lumox-figures-bare-"));
    this.output = "";
  }
  launch() {
    const args = ["--dist", this.frontend, "--data", this.folder];
    if (this.answerFile) args.push("--answer", this.answerFile);
    this.process = spawn(bin("bare_web_view"), args, { stdio: ["ignore", "pipe", "inherit"] });
    this.process.stdout.on("data", (chunk) => (this.output += chunk));
    this.exited = new Promise((resolve) => this.process.on("exit", resolve));
  }
  get pid() {
    return this.process.pid;
  }
  report(name, limitMs) {
    const pattern = new RegExp(`^bench\\.${name} (.*)$`);
    const found = () => this.output.split("\n").map((line) => pattern.exec(line)?.[1]).find((value) => value !== undefined);
    return until(found, `the bare view's bench.${name}`, limitMs);
  }
  async stop() {
    if (this.process.exitCode === null && this.process.signalCode === null) this.process.kill("SIGTERM");
    await this.exited;
    fs.rmSync(this.folder, { recursive: true, force: true, maxRetries: 10 });
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const figures = { bare: { loaded: [], painted: [], memory: [], oneAtATime: [], inFlight: [] } };
figures.app = structuredClone(figures.bare);

// Launch to load and first paint, then the memory a second later.
const paintFrontend = probedFrontend(0);
for (let launch = 0; launch < launches; launch += 1) {
  for (const kind of ["bare", "app"]) {
    const run = kind === "app" ? new AppRun(paintFrontend) : new BareRun(paintFrontend);
    const started = Date.now();
    run.launch();
    figures[kind].loaded.push(Number(await run.report("loaded", 30000)) - started);
    figures[kind].painted.push(Number(await run.report("painted", 30000)) - started);
    await pause(1000);
    figures[kind].memory.push(memoryWithHelpers(run.pid));
    await run.stop();
  }
}

// Round trips: the app first, whose getSettings answer the bare view then
// gives to every call.
const tripsFrontend = probedFrontend(roundTrips);
const answerFile = path.join(tripsFrontend, "..", `${path.basename(tripsFrontend)}-answer.json`);
let appAnswer;
for (let launch = 0; launch < launches; launch += 1) {
  for (const kind of ["app", "bare"]) {
    const run = kind === "app" ? new AppRun(tripsFrontend) : new BareRun(tripsFrontend, answerFile);
    run.launch();
    const answer = await run.report("answer", 30000);
    if (kind === "app" && appAnswer === undefined) {
      appAnswer = answer;
      fs.writeFileSync(answerFile, answer);
    }
    if (answer !== appAnswer) throw new Error(`the ${kind} answered getSettings with ${answer}, the app with ${appAnswer}`);
    const rate = async (name) => {
      const [calls, ms] = (await run.report(name, 120000)).split(" ").map(Number);
      return (calls / ms) * 1000;
    };
    figures[kind].oneAtATime.push(await rate("roundtrips"));
    figures[kind].inFlight.push(await rate("roundtrips-pipelined"));
    await run.stop();
  }
}
for (const folder of [paintFrontend, tripsFrontend]) fs.rmSync(folder, { recursive: true, force: true });
fs.rmSync(answerFile, { force: true });

// The launch whose memory is the median of the summed RSS stands for each.
const memoryOfMedian = (kind) => {
  const sorted = [...figures[kind].memory].sort((a, b) => a.rss - b.rss);
  return sorted[Math.floor(sorted.length / 2)];
};
const appMemory = memoryOfMedian("app");
const bareMemory = memoryOfMedian("bare");
const mb = (kib) => `${(kib / 1024).toFixed(1)} MB`;
const ms = (value) => `${value.toFixed(0)} ms`;
const perSecond = (value) => `${Math.round(value).toLocaleString("en-US")}/s`;

const rows = [["measure", "app", "bare web view", "app/bare", "goal", "met"]];
function row(label, app, bare, format, goal = "", met) {
  const ratio = app / bare;
  rows.push([label, format(app), format(bare), `${ratio.toFixed(2)}x`, goal, met === undefined ? "" : met(app, ratio) ? "yes" : "NO"]);
}
const medianOf = (kind, figure) => median(figures[kind][figure]);
row("launch to window load event", medianOf("app", "loaded"), medianOf("bare", "loaded"), ms);
row("launch to first paint", medianOf("app", "painted"), medianOf("bare", "painted"), ms, "app < 1000 ms", (app) => app < 1000);
row("memory, own process RSS", appMemory.own.rss, bareMemory.own.rss, mb, "app <= 25 MB", (app) => app <= 25 * 1024);
row("memory, own process PSS", appMemory.own.pss, bareMemory.own.pss, mb);
row(`memory with WebKit processes, RSS summed`, appMemory.rss, bareMemory.rss, mb, "app <= 180 MB", (app) => app <= 180 * 1024);
row(`memory with WebKit processes, PSS summed`, appMemory.pss, bareMemory.pss, mb);
const tripsGoal = (app, ratio) => app >= 2000 && ratio >= 0.85;
row("bridge round trips, one at a time", medianOf("app", "oneAtATime"), medianOf("bare", "oneAtATime"), perSecond,
  ">= 2,000/s, >= 0.85x", tripsGoal);
row("bridge round trips, 16 in flight", medianOf("app", "inFlight"), medianOf("bare", "inFlight"), perSecond,
  ">= 0.85x", (app, ratio) => ratio >= 0.85);

const widths = rows[0].map((_, column) => Math.max(...rows.map((cells) => cells[column].length)));
console.log(`Desktop app and a bare web view on the real front-end (medians of ${launches} launches each, taking turns;` +
  ` round trips: ${roundTrips.toLocaleString("en-US")} getSettings calls each way, in launches of their own)`);
for (const cells of rows) console.log(cells.map((cell, column) => cell.padEnd(widths[column])).join("  ").trimEnd());
console.log(`app process: ${mb(appMemory.own.anon)} of its RSS anonymous (the rest shared libraries), ` +
  `${mb(appMemory.own.own)} private to it; processes: app ${appMemory.processes}, bare ${bareMemory.processes}`);
const list = (kind, figure, format) => figures[kind][figure].map(format).join(", ");
console.log(`first paint, each launch: app ${list("app", "painted", ms)}; bare ${list("bare", "painted", ms)}`);
console.log(`round trips one at a time, each launch: app ${list("app", "oneAtATime", perSecond)}; ` +
  `bare ${list("bare", "oneAtATime", perSecond)}`);
console.log(`round trips 16 in flight, each launch: app ${list("app", "inFlight", perSecond)}; ` +
  `bare ${list("bare", "inFlight", perSecond)}`);

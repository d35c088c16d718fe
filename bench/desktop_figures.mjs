// Figures of the real desktop app under the caller's X server and session
// bus: launch to first paint of the front-end, memory once it has loaded
// (the app alone, and with its WebKit processes), and bridge round trips
// ("getSettings" page -> native -> page) per second in the real web view.
// Run by scripts/bench as: xvfb-run -a dbus-run-session -- node bench/desktop_figures.mjs
import fs from "node:fs";
import path from "node:path";
import { App, pixelOf, until } from "../tests/e2e/harness.mjs";

const launches = 5;
const roundTrips = 5000;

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

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mb = (kib) => (kib / 1024).toFixed(1);

const loaded = [];
const painted = [];
let memory;
for (let run = 0; run < launches; run += 1) {
  const app = new App({ scenario: "idle" });
  const started = performance.now();
  app.launch();
  await until(() => app.lines(/native\.page\.loaded/).length > 0, "the page loaded", 30000);
  loaded.push(performance.now() - started);
  const window = await app.mainWindow();
  const picture = path.join(app.folder, "paint.png");
  await until(() => pixelOf(window, 210, 400, picture) === "#12a05c", "the page painted", 30000);
  painted.push(performance.now() - started);
  if (run === launches - 1) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const own = memoryOf(app.process.pid);
    const helpers = childrenOf(app.process.pid).map(memoryOf);
    memory = {
      own,
      rss: own.rss + helpers.reduce((sum, one) => sum + one.rss, 0),
      pss: own.pss + helpers.reduce((sum, one) => sum + one.pss, 0),
      processes: 1 + helpers.length,
    };
  }
  await app.stop();
}

const app = new App({ scenario: "roundtrips", calls: roundTrips });
app.launch();
const line = await app.waitForLog(/fixture\.roundtrips /, 120000);
const pipelinedLine = await app.waitForLog(/fixture\.roundtrips-pipelined /, 120000);
await app.stop();
const [, calls, ms] = /roundtrips (\d+) (\d+)/.exec(line);
const [, pipelinedCalls, pipelinedMs] = /roundtrips-pipelined (\d+) (\d+)/.exec(pipelinedLine);

console.log(`launch to page loaded: median ${median(loaded).toFixed(0)} ms (${loaded.map((t) => t.toFixed(0)).join(", ")})`);
console.log(`launch to first paint: median ${median(painted).toFixed(0)} ms, goal < 1000 ms (picture polled, ${painted.map((t) => t.toFixed(0)).join(", ")})`);
console.log(`memory after load: app ${mb(memory.own.rss)} MB RSS (${mb(memory.own.anon)} MB of it anonymous, the rest shared libraries; ${mb(memory.own.pss)} MB PSS, ${mb(memory.own.own)} MB private to it), goal <= 25 MB`);
console.log(`memory with WebKit processes (${memory.processes}): ${mb(memory.rss)} MB RSS summed, ${mb(memory.pss)} MB PSS, goal <= 180 MB`);
const rate = (n, t) => ((Number(n) / Number(t)) * 1000).toFixed(0);
console.log(`bridge round trips (getSettings), one at a time: ${rate(calls, ms)}/s over ${calls} calls, goal >= 2000/s`);
console.log(`bridge round trips (getSettings), 16 in flight: ${rate(pipelinedCalls, pipelinedMs)}/s over ${pipelinedCalls} calls`);

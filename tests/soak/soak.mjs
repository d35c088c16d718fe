// A day of use, compressed: the real app against the stand-in panel and core,
// driven through its window for MINUTES minutes (connect and disconnect,
// node changes with their server lists, screen changes whose relayed panel
// requests follow, traffic through the core, the window hidden and shown).
// Every minute it prints the resident memory, open descriptors and threads of
// the app, of its WebKit processes and of the core; at the end the growth per
// hour of each and the log's error lines that no step provoked.
//
//   node tests/soak/soak.mjs [MINUTES]   (run by scripts/soak under Xvfb)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { DesktopApp, xdotool } from '../e2e/support/app.mjs';
import { logIn, pressConnect, screen, startDefaultPanel } from '../e2e/support/person.mjs';
import {
  binDir, coresOf, getThroughProxy, makeDesktop, makeTempFolder, proxyOff, startOriginServer, waitFor,
} from '../e2e/support/world.mjs';

const minutes = Number(process.argv[2] ?? 20);
if (!(minutes > 0)) throw new Error(`usage: soak.mjs [MINUTES] (not "${process.argv[2]}")`);

const tabs = { home: [70, 530], plans: [210, 530], me: [350, 530] };

function status(pid) {
  const text = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(text)?.[1] ?? 0);
  let descriptors = 0;
  try { descriptors = fs.readdirSync(`/proc/${pid}/fd`).length; } catch { /* ended */ }
  return { rssKiB: field('VmRSS'), threads: field('Threads'), descriptors };
}

function childrenOf(pid) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === pid) found.push({ pid: Number(entry), name: fs.readFileSync(`/proc/${entry}/comm`, 'utf8').trim() });
    } catch { /* ended */ }
  }
  return found;
}

// One sample: the app, its WebKit processes together, and the core.
function sample(app, desktop) {
  const webkit = childrenOf(app.child.pid).filter((child) => /^WebKit/.test(child.name));
  const sum = (list) => list.map((p) => status(p.pid)).reduce((a, b) => ({
    rssKiB: a.rssKiB + b.rssKiB, threads: a.threads + b.threads, descriptors: a.descriptors + b.descriptors,
  }), { rssKiB: 0, threads: 0, descriptors: 0 });
  return { app: status(app.child.pid), webkit: sum(webkit), webkitCount: webkit.length, core: sum(coresOf(desktop)) };
}

// Least-squares slope per hour of the samples' values after the first
// (start-up and the first page loads are not growth).
function perHour(samples, pick) {
  const points = samples.slice(1).map((s) => [s.minute / 60, pick(s)]);
  if (points.length < 2) return NaN;
  const meanX = points.reduce((a, [x]) => a + x, 0) / points.length;
  const meanY = points.reduce((a, [, y]) => a + y, 0) / points.length;
  const num = points.reduce((a, [x, y]) => a + (x - meanX) * (y - meanY), 0);
  const den = points.reduce((a, [x]) => a + (x - meanX) ** 2, 0);
  return num / den;
}

const desktop = makeDesktop(makeTempFolder('soak'));
const panel = await startDefaultPanel();
const origin = await startOriginServer();
const app = new DesktopApp(desktop).launch();
let provokedErrors = 0;
const failedConnects = [];
try {
  await logIn(app);
  const started = Date.now();
  const end = started + minutes * 60000;
  const samples = [];
  const record = () => {
    const s = { minute: Math.round((Date.now() - started) / 60000), ...sample(app, desktop) };
    samples.push(s);
    const mb = (kib) => (kib / 1024).toFixed(1);
    console.log(`min ${String(s.minute).padStart(3)}  app ${mb(s.app.rssKiB)} MB ${s.app.descriptors} fd ${s.app.threads} thr` +
      `  webkit(${s.webkitCount}) ${mb(s.webkit.rssKiB)} MB ${s.webkit.descriptors} fd ${s.webkit.threads} thr` +
      `  core ${mb(s.core.rssKiB)} MB ${s.core.descriptors} fd ${s.core.threads} thr`);
  };
  record();
  let nextSample = started + 60000;
  let nextHideShow = started + 30000;
  let cycle = 0;
  while (Date.now() < end) {
    cycle += 1;
    // Connect, some traffic, disconnect. A connect that fails is counted
    // and shown at the end (other programs on this machine may stop cores
    // that match the client's stale-core patterns).
    const connected = await pressConnect(app, /native\.startProxy\.ok|native\.connect\.click\.error: .*/);
    if (/error/.test(connected)) {
      failedConnects.push(connected);
    } else {
      for (let i = 0; i < 5; i += 1) await getThroughProxy(origin.url);
      await pressConnect(app, /native\.stopProxy\.ok/);
    }
    // Another node, through the list (its server list, then home's).
    let from = app.logLength();
    await app.click(...screen.nodeLine);
    const listed = await app.waitForLog(/native\.getServers\.(ok|error)/, { from });
    if (/ok/.test(listed)) {
      from = app.logLength();
      await app.click(...screen.pickerRow(cycle % 7));
      await app.waitForLog(/native\.setProxy\.ok/, { from });
      await app.waitForLog(/native\.getServers\.ok/, { from });
    } else {
      // No core to ask (see below); the next connect starts one.
      await app.click(...screen.pickerBack);
    }
    // The account screen and back: relayed panel requests.
    from = app.logLength();
    await app.click(...tabs.me);
    await app.waitForLog(/native\.http\.done: /, { from });
    from = app.logLength();
    await app.click(...tabs.home);
    await app.waitForLog(/native\.getServers\.(ok|error)/, { from });
    if (Date.now() >= nextHideShow) {
      // Closing hides the window; a second launch shows it again.
      execFileSync(path.join(binDir, 'lumox-test-close-window'), [app.window]);
      await waitFor('the window hidden', () => {
        try { xdotool('search', '--onlyvisible', '--pid', String(app.child.pid), '--name', '^Lumox$'); return false; } catch { return true; }
      });
      const second = new DesktopApp(desktop).launch();
      await second.exited;
      await app.mainWindow();
      nextHideShow += 60000;
    }
    if (Date.now() >= nextSample) {
      record();
      nextSample += 60000;
    }
  }
  record();

  console.log(`\n${cycle} cycles in ${minutes} min. Growth per hour (least squares over minutes 1..${samples.at(-1).minute}):`);
  for (const part of ['app', 'webkit', 'core']) {
    const rss = perHour(samples, (s) => s[part].rssKiB / 1024);
    const fds = perHour(samples, (s) => s[part].descriptors);
    const threads = perHour(samples, (s) => s[part].threads);
    console.log(`  ${part.padEnd(6)} RSS ${rss.toFixed(2)} MB/h (goal <= 5)   descriptors ${fds.toFixed(1)}/h   threads ${threads.toFixed(1)}/h`);
  }
  // Failures are in the event key (the text before ": "), not in a logged answer's fields.
  const errorLines = app.log().split('\n').filter((line) => /^\[[^\]]+\] [\w.]*(error|fail|unavailable|timeout)/i.test(line));
  // Without a running core (before the first one, or after a core stopped
  // from outside while disconnected) the server list cannot be read.
  const noCore = errorLines.filter((line) => /native\.getServers\.error: Couldn't connect to server/.test(line));
  provokedErrors = noCore.length;
  const unprovoked = errorLines.filter((line) => !noCore.includes(line));
  const outsideStops = app.log().split('\n').filter((line) => /native\.mihomo\.exit: /.test(line));
  console.log(`Failed connects: ${failedConnects.length}`);
  for (const line of failedConnects) console.log(`  ${line}`);
  console.log(`Cores that ended without the app asking: ${outsideStops.length}`);
  for (const line of outsideStops) console.log(`  ${line}`);
  console.log(`Error lines in the log: ${errorLines.length} (${provokedErrors} server lists asked with no core running); others: ${unprovoked.length}`);
  for (const line of unprovoked.slice(0, 20)) console.log(`  ${line}`);
} finally {
  if (app.running) {
    await app.key('ctrl+q').catch(() => {});
    await Promise.race([app.exited, new Promise((resolve) => setTimeout(resolve, 10000))]);
    if (app.running) await app.stop('SIGKILL');
  }
  console.log(`After quitting: proxy ${proxyOff(desktop) ? 'off' : 'STILL SET'}, cores left ${coresOf(desktop).length}`);
  await origin.close();
  await panel.stop();
}

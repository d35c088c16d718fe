// One instance per data folder, however the command line spells the folder;
// and a session bus name held by some other program is said, not hidden.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import { App, bin, until, xdotool } from "./harness.mjs";

const exitOf = (child, what) => until(() => child.exitCode !== null || child.signalCode !== null, what).then(() => child.exited);

test("a second launch with another spelling of the home folder presents the running window and starts nothing", async () => {
  const app = new App({ scenario: "basic" });
  app.launch();
  const others = [];
  try {
    await app.waitForLog(/fixture\.settings /);
    const window = await app.mainWindow();
    fs.symlinkSync(app.home, path.join(app.folder, "link"));
    const startLines = app.lines(/native\.startup|native\.page\.loaded/).length;
    // Written out by hand: path.join would tidy them.
    const spellings = [app.folder + "/./home", app.folder + "//home", app.home + "/", app.home + "/../home", app.folder + "/link"];
    for (const home of spellings) {
      const second = app.spawnApp({ home });
      others.push(second);
      assert.deepEqual(await exitOf(second, `the launch with --home ${home} to end`), { code: 0, signal: null }, home);
    }
    assert.equal(await app.mainWindow(), window, "the same window is presented");
    assert.equal(app.lines(/native\.startup|native\.page\.loaded/).length, startLines, "no second start");
    assert.equal(app.lines(/fixture\.loaded/).length, 1, "the page was not reloaded");
  } finally {
    for (const other of others) if (other.exitCode === null && other.signalCode === null) other.kill("SIGKILL");
    await app.stop();
  }
});

function busNames() {
  const text = execFileSync("gdbus", ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
    "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"], { encoding: "utf8" });
  return text.match(/org\.lumox\.Lumox\.d[0-9a-f]+/g) ?? [];
}

test("a bus name another program holds: the app says so on stderr and in a dialog, and exits non-zero", async () => {
  const app = new App({ scenario: "basic" });
  // The app's own name for this home, read off the bus while it runs.
  const before = new Set(busNames());
  app.launch();
  await app.waitForLog(/fixture\.settings /);
  const name = await until(() => busNames().find((candidate) => !before.has(candidate)), "the app's bus name");
  app.process.kill("SIGTERM");
  await app.process.exited;
  const loads = app.lines(/native\.page\.loaded/).length;

  const squatter = spawn(bin("lumox-test-own-bus-name"), [name], { stdio: ["pipe", "pipe", "inherit"] });
  let launch;
  try {
    await new Promise((resolve, reject) => {
      readline.createInterface({ input: squatter.stdout }).once("line", (line) => (line === "owned" ? resolve() : reject(new Error(line))));
      squatter.once("exit", (code) => reject(new Error(`the squatter ended (${code})`)));
    });
    launch = app.spawnApp();
    const dialog = await until(() => {
      try {
        return xdotool("search", "--onlyvisible", "--pid", String(launch.pid), "--name", "^Lumox$").split("\n")[0];
      } catch {
        return null;
      }
    }, "the dialog");
    assert.match(launch.stderrText, new RegExp(`another program holds the session bus name ${name.replace(/\./g, "\\.")}`));
    assert.equal(launch.exitCode, null, "the dialog waits for the user");
    execFileSync(bin("lumox-test-close-window"), [dialog]);
    assert.deepEqual(await exitOf(launch, "the app to end"), { code: 1, signal: null });
    assert.equal(app.lines(/native\.page\.loaded/).length, loads, "nothing started");

    // Without a display there is no dialog to wait for: standard error only.
    const { DISPLAY, ...noDisplay } = process.env;
    assert.ok(DISPLAY, "the test runs with a display");
    launch = app.spawnApp({ env: noDisplay });
    assert.deepEqual(await exitOf(launch, "the app without a display to end"), { code: 1, signal: null });
    const said = launch;
    await until(() => /another program holds the session bus name/.test(said.stderrText), "the reason on stderr");
  } finally {
    if (launch && launch.exitCode === null) launch.kill("SIGKILL");
    squatter.stdin.end();
    await new Promise((resolve) => (squatter.exitCode === null ? squatter.once("exit", resolve) : resolve()));
    fs.rmSync(app.folder, { recursive: true, force: true });
  }
});

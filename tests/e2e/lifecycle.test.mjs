// Every way the app is asked to end runs the bridge's shutdown once, then
// the process exits 0.
import { test } from "node:test";
import assert from "node:assert/strict";
import { App, xdotool } from "./harness.mjs";

// The previous run left the system proxy on; whatever happens, the app
// leaves it off when it ends.
async function endsCleanly(ask) {
  const app = new App({ scenario: "basic" });
  app.launch({ proxyEnabled: true, mode: "rule", tun: false, autoLaunch: false, apiBase: "" });
  try {
    await app.waitForLog(/fixture\.settings /);
    await ask(app);
    assert.deepEqual(await app.process.exited, { code: 0, signal: null });
    assert.equal(app.lines(/native\.shutdown\.complete/).length, 1);
    assert.equal(app.proxyModes().at(-1), "none", "the system proxy is off");
  } finally {
    await app.stop();
  }
}

for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
  test(`${signal} shuts down once and exits 0`, () => endsCleanly(async (app) => app.process.kill(signal)));
}

test("Ctrl+Q in the window shuts down once and exits 0", () =>
  endsCleanly(async (app) => {
    const window = await app.mainWindow();
    xdotool("windowfocus", "--sync", window);
    xdotool("key", "--window", window, "ctrl+q");
  }));

// The window, the page in it and the bridge between them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { App, bin, pixelOf, startServer, until, xdotool } from "./harness.mjs";

test("one fixed 420x560 window titled Lumox shows the page, and the page reaches the bridge", async () => {
  const app = new App({ scenario: "basic" });
  app.launch();
  try {
    const settings = await app.waitForLog(/fixture\.settings /);
    assert.match(settings, /"mode":"rule"/);
    assert.ok(app.lines(/console\.error: from the page script/).length === 1, "the page script's own log line");

    const window = await app.mainWindow();
    const geometry = xdotool("getwindowgeometry", window);
    assert.match(geometry, /Geometry: 420x560/);
    const hints = execFileSync("xprop", ["-id", window, "WM_NORMAL_HINTS"], { encoding: "utf8" });
    assert.match(hints, /minimum size: 420 by 560/);
    assert.match(hints, /maximum size: 420 by 560/);
    // The picture shows the page's colour once the web view has painted.
    const picture = path.join(app.folder, "window.png");
    await until(() => pixelOf(window, 210, 400, picture) === "#12a05c", "the page's colour in the window");
  } finally {
    await app.stop();
  }
});

test("closing the window hides it; a second launch brings the same page back and starts nothing", async () => {
  const app = new App({ scenario: "basic" });
  app.launch();
  try {
    await app.waitForLog(/fixture\.settings /);
    const window = await app.mainWindow();
    execFileSync(bin("lumox-test-close-window"), [window]);
    await until(() => {
      try {
        xdotool("search", "--onlyvisible", "--pid", String(app.process.pid), "--name", "^Lumox$");
        return false;
      } catch {
        return true;
      }
    }, "the window hidden");
    assert.equal(app.process.exitCode, null, "closing leaves the app running");

    const startLines = app.lines(/native\.startup|native\.page\.loaded/).length;
    const second = app.spawnApp();
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    assert.equal(await app.mainWindow(), window, "the same window is presented");
    assert.equal(app.lines(/native\.startup|native\.page\.loaded/).length, startLines, "the second launch started nothing");
    assert.equal(app.lines(/fixture\.loaded/).length, 1, "the page was not reloaded");
  } finally {
    await app.stop();
  }
});

test("other origins, in sub-frames or at lumoxnative://evil/, reach neither the bridge nor the log", async () => {
  const sender = (await import("node:fs")).readFileSync(new URL("./fixtures/dist/sender.html", import.meta.url), "utf8");
  const server = await startServer({ "/sender.html": sender });
  const app = new App({ scenario: "frames", port: server.port });
  app.launch();
  try {
    await app.waitForLog(/fixture\.frames-done/);
    await app.waitForLog(/fixture\.loaded frames/);
    assert.ok(server.requests.includes("/sender.html"), "the sub-frame page was served");
    // The sender's call is named "senderProbe": any of it reaching the bridge
    // or the log shows here (the page script itself calls getSettings).
    assert.deepEqual(app.lines(/sender/), []);
  } finally {
    await app.stop();
    await server.close();
  }
});

// Links and new windows: web and mail addresses leave for the profile's
// xdg-open; sub-frames load them; lumoxnative stays inside.
import { test } from "node:test";
import assert from "node:assert/strict";
import { App, startServer, until } from "./harness.mjs";

test("main-frame and new-window web and mail addresses open externally; sub-frames and our own scheme stay inside", async () => {
  const server = await startServer();
  const app = new App({ scenario: "navigation", port: server.port });
  app.launch();
  try {
    const done = await app.waitForLog(/fixture\.navigation-done /);
    assert.match(done, /navigation-done lumoxnative:\/\/app\/#\/inside$/, "the page stayed on the front-end");
    const base = `http://127.0.0.1:${server.port}`;
    const expected = [`${base}/main-link`, "mailto:help@example.com", `${base}/blank-link`, `${base}/window-open`];
    await until(() => app.openedAddresses().length >= expected.length, "the external opens");
    assert.deepEqual(app.openedAddresses(), expected);
    assert.ok(server.requests.includes("/framed"), "the sub-frame loaded its page");
    assert.equal(app.lines(/native\.page\.loaded: lumoxnative:\/\/app\/$/).length, 1, "the front-end was never reloaded");
  } finally {
    await app.stop();
    await server.close();
  }
});

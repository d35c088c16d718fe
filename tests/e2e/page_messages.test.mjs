// Page messages reach the bridge as JSON text through the desktop app's
// relay and are decoded once, with the depth bound: a message nested far
// deeper than any real one is refused, and the app lives on.
import { test } from "node:test";
import assert from "node:assert/strict";
import { App } from "./harness.mjs";

// About the deepest a page can send: the relay's own JSON.parse and
// JSON.stringify in WebKitGTK give up a little below 48,000 levels. A
// recursive copy of the value on the app's main thread dies well before
// that in a build without optimisation or with the address sanitizer.
const depth = 40000;

test("a call and a log line nested 40,000 deep are refused and logged; the app answers the next call", async () => {
  const app = new App({ scenario: "deepMessages", depth });
  app.launch();
  try {
    const after = await app.waitForLog(/fixture\.after-deep /);
    assert.match(after, /"mode":"rule"/, "the next call is answered");
    assert.equal(app.lines(/native\.bridge\.refused: getSettings arguments nested too deeply/).length, 1,
      "the deep call reached the bridge and was refused");
    assert.equal(app.lines(/fixture\.deep-log/).length, 1, "the deep log line was written");
    assert.equal(app.process.exitCode, null, "the app still runs");
  } finally {
    await app.stop();
  }
});

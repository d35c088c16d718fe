import { test } from "node:test";
import assert from "node:assert/strict";
import { startSession, waitFor } from "./support/harness.mjs";

test("the page script runs once in every frame and its log lines reach the native log", async (t) => {
  const session = await startSession({ path: "/frames.html" });
  t.after(session.stop);
  const { page, host } = session;
  const child = await waitFor(() => page.frames().find((frame) => frame.url().endsWith("/child.html")), { what: "the child frame" });
  await child.waitForLoadState();
  for (const frame of [page.mainFrame(), child]) {
    assert.equal(await frame.evaluate(() => window.__LUMOX_NATIVE__), true, frame.url());
  }
  await page.evaluate(() => console.error("browser.transport: main"));
  await child.evaluate(() => console.error("browser.transport: child"));
  await host.waitForLog(/console\.error: browser\.transport: child/);
  assert.match(host.logText(), /console\.error: browser\.transport: main/);
});

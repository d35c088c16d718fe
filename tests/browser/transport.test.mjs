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

test("links the page opens by script reach the desktop's opener; its own pages stay in the browser", async (t) => {
  const session = await startSession();
  t.after(session.stop);
  const { page, host, context } = session;
  const result = await page.evaluate(() => [
    window.open("https://help.example/faq", "_blank"),
    window.require("electron").shell.openExternal("mailto:support@example.com"),
  ].map((value) => (value && typeof value.then === "function" ? "promise" : value)));
  assert.deepEqual(result, [null, "promise"]);
  await waitFor(() => host.toolCalls("xdg-open").length === 2, { what: "two xdg-open runs" });
  assert.deepEqual(host.toolCalls("xdg-open").sort(), ["https://help.example/faq", "mailto:support@example.com"]);

  const popup = context.waitForEvent("page");
  await page.evaluate(() => window.open("/child.html", "_blank"));
  assert.match((await popup).url(), /\/child\.html$/);
  assert.equal(host.toolCalls("xdg-open").length, 2);
});

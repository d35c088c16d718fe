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

// Only the top frame has the desktop app's relay (and gets the answers), so
// a sub-frame, of the page's origin or another, keeps the browser's own fetch
// and XMLHttpRequest; the top frame's absolute requests still leave natively.
test("a sub-frame's absolute requests are the browser's and settle; the top frame's go through the bridge", async (t) => {
  const session = await startSession({ path: "/frames.html" });
  t.after(session.stop);
  const { page, host, server } = session;
  const otherOrigin = server.url.replace("127.0.0.1", "localhost");
  await page.evaluate((src) => {
    const frame = document.createElement("iframe");
    frame.src = src;
    document.body.appendChild(frame);
  }, otherOrigin + "/child.html");
  const frames = await waitFor(() => {
    const children = page.frames().filter((frame) => frame.url().endsWith("/child.html"));
    return children.length === 2 && children;
  }, { what: "the two child frames" });
  for (const frame of frames) {
    await frame.waitForLoadState();
    const origin = new URL(frame.url()).origin;
    const outcome = await frame.evaluate(async (address) => {
      const unsettled = new Promise((resolve) => setTimeout(() => resolve("never settled"), 5000));
      const viaFetch = fetch(address + "?by=fetch").then((response) => response.text(), (error) => "failed " + error);
      const viaXhr = new Promise((resolve) => {
        const request = new XMLHttpRequest();
        request.onload = () => resolve(request.responseText);
        request.onerror = () => resolve("failed");
        request.open("GET", address + "?by=xhr");
        request.send();
      });
      return Promise.all([Promise.race([viaFetch, unsettled]), Promise.race([viaXhr, unsettled])]);
    }, origin + "/child.html");
    for (const text of outcome) assert.match(text, /<title>child<\/title>/, frame.url());
  }
  assert.doesNotMatch(host.logText(), /(fetch|xhr)\.native: .*child\.html/, "no sub-frame request reached the bridge");

  const top = await page.evaluate((address) => fetch(address).then((response) => response.status), server.url + "/child.html?by=top");
  assert.equal(top, 200);
  await host.waitForLog(/fetch\.native: http:\/\/127\.0\.0\.1:\d+\/child\.html\?by=top/);
});

// Help for a support request on the account screen, with the built front-end,
// the real page script and a real lumox-headless: the log's folder opens in
// the file manager, and the diagnostics reach the clipboard with the versions
// and the log's last lines, secrets already redacted.
import { test } from "node:test";
import assert from "node:assert/strict";
import { productScreenshot, startProduct, subscribeUrl, waitFor } from "./support/product.mjs";

test("the account screen opens the log folder and copies the diagnostics, redacted", async (t) => {
  const session = await startProduct({ language: "en", hash: "#/me" });
  t.after(() => session.stop());
  const { page, host, data } = session;
  await session.call("updateConfig", [subscribeUrl(session.panel, data)]);
  await session.context.grantPermissions(["clipboard-read", "clipboard-write"]);

  await page.getByRole("button", { name: "Open log folder" }).click();
  await waitFor(() => host.toolCalls("xdg-open").length === 1, { what: "the opener run" });
  const [address] = host.toolCalls("xdg-open");
  assert.equal(address, `file://${host.dataFolder}/`);

  await page.getByRole("button", { name: "Copy diagnostics" }).click();
  await page.getByText("Diagnostics copied: paste them into your support request").waitFor();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  const lines = copied.split("\n");
  assert.match(lines[0], /^Lumox \d+\.\d+\.\d+$/);
  assert.match(lines[1], /^core: standin v[\d.]+ \(Lumox stand-in\)$/);
  assert.equal(lines[2], "profile: linux");
  assert.match(lines[3], /^--- the last \d+ lines of the diagnostic log ---$/);
  assert.ok(copied.includes("native.bridge.call: updateConfig"), copied);
  assert.ok(copied.includes("token=***"), "the subscription token is redacted");
  assert.ok(!copied.includes(data.token), "no token in the clear");
  assert.ok(lines.length <= 4 + 200 + 1, `at most 200 log lines: ${lines.length}`);
  await productScreenshot(page, "me-help-links");
});

// The desktop app on a fresh account under umask 000: every folder it makes
// for its data, the web view's data and its cache is the user's alone.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { App } from "./harness.mjs";

test("under umask 000 the folders the app makes are 0700 and the home folder keeps its bits", async () => {
  const app = new App({ scenario: "basic" });
  fs.chmodSync(app.home, 0o755);
  app.launch(undefined, { umask: "000" });
  try {
    await app.waitForLog(/fixture\.settings /);
    const modeOf = (relative) => (fs.statSync(path.join(app.home, relative)).mode & 0o777).toString(8);
    const made = [".cache", ".cache/lumox", ".cache/lumox/webkit", ".local", ".local/share", ".local/share/lumox",
      ".local/share/lumox/webkit"];
    assert.deepEqual(made.map((folder) => [folder, modeOf(folder)]), made.map((folder) => [folder, "700"]));
    assert.equal(modeOf("."), "755");
  } finally {
    await app.stop();
  }
});

// The front-end's files as the page fetches them over lumoxnative://.
import { test } from "node:test";
import assert from "node:assert/strict";
import { App } from "./harness.mjs";

test("paths map inside dist with the entry page as fallback; the OSS script comes from the program", async () => {
  const cases = [
    ["/", "ok <!doctype html>"],
    ["lumoxnative://app", "ok <!doctype html>"],
    ["/index.html?x=1", "ok <!doctype html>"],
    ["/login", "ok <!doctype html>"],
    ["/node/list", "ok <!doctype html>"],
    ["/../../etc/passwd.txt", "ok inside dist"],
    ["/../../etc/passwd", "ok <!doctype html>"],
    ["/..%2F..%2F..%2F..%2Fetc%2Fhostname", "ok <!doctype html>"],
    ["/%2e%2e/%2e%2e/etc%2Fpasswd.txt", "ok inside dist"],
    ["/a%20b.txt", "ok spaced"],
    ["/app.JS", "ok app.JS body"],
    ["/lumox-oss-config.js", "ok // The front-end's OSS configuration scr"],
    ["/sub/lumox-oss-config.js", "ok sub copy"],
    ["/%00", "failed TypeError"],
    ["/folder.d", "failed TypeError"],
  ];
  const app = new App({ scenario: "scheme", paths: cases.map(([path]) => path) });
  app.launch();
  try {
    await app.waitForLog(/fixture\.scheme-done/);
    const seen = app.lines(/fixture\.fetch /).map((line) => line.slice(line.indexOf("fixture.fetch ") + 14));
    assert.deepEqual(seen, cases.map(([path, answer]) => `${path} ${answer}`));
    // Module scripts run only when served with a JavaScript MIME type.
    assert.equal(app.lines(/fixture\.import \/assets\/module\.JS ran 42/).length, 1);
    assert.equal(app.lines(/fixture\.import \/assets\/module\.txt refused/).length, 1);
  } finally {
    await app.stop();
  }
});

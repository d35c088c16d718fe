// The OSS configuration script the app serves as lumox-oss-config.js, run in
// Debian's Chromium against a recording fetch: API base and merge rules, the
// address rewrite, the published globals, the update-check list and tries,
// the version comparison, the question and forced updates.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const script = execFileSync(path.join(root, "build", "bin", "lumox-headless"), ["--print-oss-config-script"], {
  encoding: "utf8",
});
const fallbackBase = "http://127.0.0.1:38080";
const remoteConfig = "http://127.0.0.1:38080/oss/lumox-config.json";
const pageUrl = "http://app.test/page/index.html";

let browser;
before(async () => {
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
});
after(async () => {
  await browser?.close();
});

async function until(page, expression, limitMs = 5000) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await page.evaluate(expression);
    if (value) return value;
    if (Date.now() > deadline) throw new Error("timed out waiting for " + expression);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// A page whose fetch answers from `answers` ({ prefix, status, body } or
// { prefix, throws: true }; first prefix that matches) and records every
// address it is given, with the OSS script loaded into it.
async function openPage({ answers = [], storage = {}, confirmAnswer = false, electron = true } = {}) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.clock.install();
  await page.route("http://app.test/**", (route) =>
    route.fulfill({ status: 200, contentType: "text/html", body: "<!doctype html><title>t</title>" }),
  );
  await page.goto(pageUrl);
  await page.evaluate(
    ({ answers, storage, confirmAnswer, electron }) => {
      for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
      window.__requests = [];
      window.__opened = [];
      window.__confirms = [];
      window.fetch = async (input) => {
        const url = typeof input === "string" ? input : input instanceof Request ? input.url : String(input);
        window.__requests.push(url);
        const answer = answers.find((candidate) => url.startsWith(candidate.prefix));
        if (!answer) return new Response("", { status: 404 });
        if (answer.throws) throw new TypeError("Failed to fetch");
        return new Response(answer.body, { status: answer.status });
      };
      window.confirm = (text) => {
        window.__confirms.push(text);
        return confirmAnswer;
      };
      window.open = (url, target) => {
        window.__opened.push({ via: "window.open", url, target });
        return null;
      };
      if (electron) {
        window.require = (name) =>
          name === "electron"
            ? { shell: { openExternal: (url) => window.__opened.push({ via: "openExternal", url }) } }
            : undefined;
      }
    },
    { answers, storage, confirmAnswer, electron },
  );
  await page.addScriptTag({ content: script });
  await until(page, "Array.isArray(window.__LUMOX_UPDATE_CHECK_URLS__)");
  return { page, close: () => context.close() };
}

const json = (value) => JSON.stringify(value);

test("without a usable remote document the fallback API base applies and the default checks are listed", async () => {
  const failures = [
    { prefix: remoteConfig, status: 500, body: json({ api: "https://wrong.example" }) },
    { prefix: remoteConfig, status: 200, body: "" },
    { prefix: remoteConfig, status: 200, body: "{not json" },
    { prefix: remoteConfig, throws: true },
    { prefix: remoteConfig, status: 200, body: json([{ api: "https://wrong.example" }]) },
    { prefix: remoteConfig, status: 200, body: "42" },
  ];
  for (const answer of failures) {
    const { page, close } = await openPage({ answers: [answer] });
    const state = await page.evaluate(() => ({
      config: window.__LUMOX_OSS_CONFIG__,
      base: window.__LUMOX_API_BASE__,
      urls: window.__LUMOX_UPDATE_CHECK_URLS__,
      first: window.__LUMOX_UPDATE_CHECK_URL__,
      requests: window.__requests,
    }));
    assert.deepEqual(state.config, { api: fallbackBase }, json(answer));
    assert.equal(state.base, fallbackBase);
    assert.match(state.requests[0], /^http:\/\/127\.0\.0\.1:38080\/oss\/lumox-config\.json\?t=\d+$/);
    assert.deepEqual(state.urls, [
      fallbackBase + "/api/v1/client/update?platform=linux&version=5.1.0",
      fallbackBase + "/api/v1/client/app/getVersion?platform=linux&version=5.1.0",
    ]);
    assert.equal(state.first, state.urls[0]);
    await close();
  }
});

test("a remote document merges over the current one; its own api, api_base or base_url moves the API base", async () => {
  const cases = [
    {
      document: { api_base: "https://panel.example.com///", extra: 1, update: { check_url: "https://u.example/c", dmg: "https://d.example/x.dmg" } },
      expected: { api: "https://panel.example.com", api_base: "https://panel.example.com///", extra: 1, update_url: "https://u.example/c", download_url: "https://d.example/x.dmg" },
    },
    {
      document: { api: "", base_url: "https://b.example/", update: { url: "https://u.example/a", check_url: "https://u.example/b", download_url: "https://d.example/p" } },
      expected: { api: "https://b.example", base_url: "https://b.example/", update_url: "https://u.example/a", download_url: "https://d.example/p" },
    },
    { document: { note: "no address", update: "not an object" }, expected: { api: fallbackBase, note: "no address" } },
  ];
  for (const { document, expected } of cases) {
    const { page, close } = await openPage({ answers: [{ prefix: remoteConfig, status: 200, body: json(document) }] });
    const config = await page.evaluate(() => window.__LUMOX_OSS_CONFIG__);
    const { update, ...rest } = config;
    assert.deepEqual(rest, expected, json(document));
    assert.deepEqual(update, document.update);
    assert.equal(await page.evaluate(() => window.__LUMOX_API_BASE__), expected.api);
    await close();
  }
});

test("the plain-http remote document moves the API base only to an https address or its own host", async () => {
  const cases = [
    { api: "https://panel.example.com/", base: "https://panel.example.com" },
    { api: "http://127.0.0.1:7001", base: "http://127.0.0.1:7001" },
    { api: "http://attacker.example", base: fallbackBase },
    { api: "http://localhost:38080", base: fallbackBase },
    { api: "javascript:alert(1)", base: fallbackBase },
    { api: "ftp://files.example", base: fallbackBase },
    { api: "//attacker.example", base: fallbackBase },
    { api_base: "http://attacker.example", base: fallbackBase },
  ];
  for (const { base, ...document } of cases) {
    const { page, close } = await openPage({ answers: [{ prefix: remoteConfig, status: 200, body: json(document) }] });
    const state = await page.evaluate(async () => {
      window.__requests.length = 0;
      await window.fetch("/api/v1/passport/auth/login");
      return { base: window.__LUMOX_API_BASE__, login: window.__requests[0] };
    });
    assert.equal(state.base, base, json(document));
    assert.equal(state.login, base + "/api/v1/passport/auth/login", "the login form's address");
    await close();
  }
});

test("a refused remote API base is a console warning, which the page script forwards to the diagnostic log", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const warnings = [];
  page.on("console", (message) => message.type() === "warning" && warnings.push(message.text()));
  await page.route("http://app.test/**", (route) => route.fulfill({ status: 200, contentType: "text/html", body: "<p>x" }));
  await page.route(remoteConfig + "**", (route) => route.fulfill({ status: 200, contentType: "application/json", body: json({ api: "http://attacker.example" }) }));
  await page.goto(pageUrl);
  await page.addScriptTag({ content: script });
  await until(page, "Array.isArray(window.__LUMOX_UPDATE_CHECK_URLS__)");
  assert.deepEqual(warnings, ["lumox-oss-config: api refused (neither https nor the document's host): http://attacker.example"]);
  await context.close();
});

test("request addresses under /api move to the API base; other addresses and schemes stay", async () => {
  const base = "https://panel.example.com";
  const { page, close } = await openPage({ answers: [{ prefix: remoteConfig, status: 200, body: json({ api: base }) }] });
  const cases = [
    ["/api/v1/user/info", base + "/api/v1/user/info"],
    ["/API/v1/x?y=1", base + "/API/v1/x?y=1"],
    ["/api", base + "/api"],
    ["api/v1/x", base + "/api/v1/x"],
    ["Api", base + "/Api"],
    ["/apix/y", "/apix/y"],
    ["/v1/api/x", "/v1/api/x"],
    ["http://127.0.0.1:7001/api/v1/a?b=1#c", base + "/api/v1/a?b=1#c"],
    ["http://LOCALHOST/api/v2", base + "/api/v2"],
    ["https://other.example/api/x", base + "/api/x"],
    ["https://other.example/v1/api", "https://other.example/v1/api"],
    ["../api/up", base + "/api/up"],
    ["lumoxnative://app/api/x", "lumoxnative://app/api/x"],
    ["data:text/plain,/api/x", "data:text/plain,/api/x"],
    ["BLOB:http://app.test/api", "BLOB:http://app.test/api"],
    ["mailto:/api/x", "mailto:/api/x"],
    ["JavaScript:/api/x", "JavaScript:/api/x"],
    ["file:///api/x", "file:///api/x"],
  ];
  const seen = await page.evaluate(async (addresses) => {
    const out = [];
    for (const address of addresses) {
      window.__requests.length = 0;
      await window.fetch(address);
      out.push(window.__requests[0]);
    }
    window.__requests.length = 0;
    await window.fetch(new Request("/api/request"));
    out.push(window.__requests[0]);
    return { out };
  }, cases.map(([address]) => address));
  assert.deepEqual(seen.out, [...cases.map(([, expected]) => expected), base + "/api/request"]);
  await close();
});

test("XMLHttpRequest.open gets the rewritten address", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.route("http://app.test/**", (route) => route.fulfill({ status: 200, contentType: "text/html", body: "<p>x" }));
  await page.goto(pageUrl);
  await page.evaluate(() => {
    window.__opens = [];
    const open = XMLHttpRequest.prototype.open;
    XMLHttpRequest.prototype.open = function (method, url, ...rest) {
      window.__opens.push(String(url));
      return open.call(this, method, url, ...rest);
    };
  });
  await page.addScriptTag({ content: script });
  const opens = await page.evaluate(() => {
    const request = new XMLHttpRequest();
    request.open("GET", "/api/v1/x");
    request.open("POST", "mailto:x");
    return window.__opens;
  });
  assert.deepEqual(opens, [fallbackBase + "/api/v1/x", "mailto:x"]);
  await context.close();
});

test("update checks: the configured address with platform and version, the login token only on the API base's origin, without duplicates", async () => {
  const cases = [
    {
      storage: { auth_data: "Bearer a b&c" },
      update: { check_url: "https://u.example/{platform}/{version}/check" },
      urls: [
        // Another host than the API base's: the login token stays home.
        "https://u.example/linux/5.1.0/check",
        fallbackBase + "/api/v1/client/update?platform=linux&version=5.1.0",
        fallbackBase + "/api/v1/client/app/getVersion?platform=linux&version=5.1.0&token=Bearer%20a%20b%26c",
      ],
    },
    {
      storage: { token: "t1", authorization: "ignored" },
      update: { url: "https://u.example/c?token=own&v={version}" },
      urls: [
        "https://u.example/c?token=own&v=5.1.0",
        fallbackBase + "/api/v1/client/update?platform=linux&version=5.1.0",
        fallbackBase + "/api/v1/client/app/getVersion?platform=linux&version=5.1.0&token=t1",
      ],
    },
    {
      storage: { token: "t2" },
      update: { url: fallbackBase + "/oss/check?v={version}" },
      urls: [
        fallbackBase + "/oss/check?v=5.1.0&token=t2",
        fallbackBase + "/api/v1/client/update?platform=linux&version=5.1.0",
        fallbackBase + "/api/v1/client/app/getVersion?platform=linux&version=5.1.0&token=t2",
      ],
    },
    {
      // The API base's host name on another port or scheme is another origin.
      storage: { token: "t3" },
      api: "https://panel.example.com",
      update: { url: "http://panel.example.com/check" },
      urls: [
        "http://panel.example.com/check",
        "https://panel.example.com/api/v1/client/update?platform=linux&version=5.1.0",
        "https://panel.example.com/api/v1/client/app/getVersion?platform=linux&version=5.1.0&token=t3",
      ],
    },
    {
      storage: { token: "t4" },
      api: "https://panel.example.com",
      update: { url: "https://panel.example.com/check" },
      urls: [
        "https://panel.example.com/check?token=t4",
        "https://panel.example.com/api/v1/client/update?platform=linux&version=5.1.0",
        "https://panel.example.com/api/v1/client/app/getVersion?platform=linux&version=5.1.0&token=t4",
      ],
    },
    {
      storage: {},
      update: { url: fallbackBase + "/api/v1/client/update?platform={platform}&version={version}" },
      urls: [
        fallbackBase + "/api/v1/client/update?platform=linux&version=5.1.0",
        fallbackBase + "/api/v1/client/app/getVersion?platform=linux&version=5.1.0",
      ],
    },
  ];
  for (const { storage, api, update, urls } of cases) {
    const { page, close } = await openPage({
      storage,
      answers: [{ prefix: remoteConfig, status: 200, body: json(api ? { api, update } : { update }) }],
    });
    assert.deepEqual(await page.evaluate(() => window.__LUMOX_UPDATE_CHECK_URLS__), urls);
    assert.equal(await page.evaluate(() => window.__LUMOX_UPDATE_CHECK_URL__), urls[0]);
    await close();
  }
});

const updateUrl = fallbackBase + "/api/v1/client/update";
const getVersionUrl = fallbackBase + "/api/v1/client/app/getVersion";

test("two seconds later the checks are tried in order until one gives a usable payload", async () => {
  const { page, close } = await openPage({
    answers: [
      { prefix: remoteConfig, status: 200, body: json({ update: { check_url: "https://u.example/check" } }) },
      { prefix: "https://u.example/check", status: 503, body: json({ version: "9.9.9", url: "https://x" }) },
      { prefix: updateUrl, status: 200, body: json({ data: { version: "9.9.9", darwin: { url: "https://d.example/a.dmg" } } }) },
      { prefix: getVersionUrl, status: 200, body: json({ result: { latest_version: "6.0", linux: { linux_url: "https://d.example/l.tar.gz" } } }) },
    ],
  });
  const before = await page.evaluate(() => window.__requests.length);
  assert.equal(before, 1, "nothing is checked before two seconds pass");
  await page.clock.runFor(2000);
  await until(page, "window.__confirms.length === 1");
  const state = await page.evaluate(() => ({ requests: window.__requests, update: window.__LUMOX_UPDATE__ }));
  assert.deepEqual(
    state.requests.slice(1).map((url) => url.replace(/_t=\d+$/, "_t=N")),
    [
      "https://u.example/check?_t=N",
      updateUrl + "?platform=linux&version=5.1.0&_t=N",
      getVersionUrl + "?platform=linux&version=5.1.0&_t=N",
    ],
  );
  assert.deepEqual(state.update, { version: "6.0", url: "https://d.example/l.tar.gz", force: false, message: "检测到新版本，是否下载更新？" });
  await close();
});

test("a new version (older or newer) is offered with the question; equal versions and refusals open nothing", async () => {
  const payload = (data) => [
    { prefix: remoteConfig, status: 404, body: "" },
    { prefix: updateUrl, status: 200, body: json({ data }) },
  ];
  const cases = [
    { data: { version: "5.1", download_url: "https://d/p" }, confirms: 0, opened: [] },
    { data: { version: "5.1.0-0", download_url: "https://d/p" }, confirms: 0, opened: [] },
    { data: { version: "5.1.0.0", url: "https://d/p" }, confirms: 0, opened: [] },
    {
      data: { version: "5.0.9", url: "https://d/old", note: "回退" },
      confirmAnswer: true,
      confirms: 1,
      question: "发现新版本 5.0.9\n\n回退\n\n点击确定下载更新包。",
      opened: [{ via: "openExternal", url: "https://d/old" }],
    },
    { data: { version: "5.2.0", url: "https://d/new" }, confirmAnswer: false, confirms: 1, opened: [] },
    { data: { version: "5.2.0", url: "https://d/forced", force: true }, confirms: 0, opened: [{ via: "openExternal", url: "https://d/forced" }] },
    { data: { version: "5.2.0", url: "https://d/forced", force_update: true }, confirms: 0, opened: [{ via: "openExternal", url: "https://d/forced" }] },
    {
      data: { version: "6", url: "https://d/w", changelog: "修复" },
      electron: false,
      confirmAnswer: true,
      confirms: 1,
      question: "发现新版本 6\n\n修复\n\n点击确定下载更新包。",
      opened: [{ via: "window.open", url: "https://d/w", target: "_blank" }],
    },
  ];
  for (const { data, confirmAnswer = false, electron = true, confirms, question, opened } of cases) {
    const { page, close } = await openPage({ answers: payload(data), confirmAnswer, electron });
    await page.clock.runFor(2000);
    await until(page, "window.__LUMOX_UPDATE__ !== undefined");
    const state = await page.evaluate(() => ({ confirms: window.__confirms, opened: window.__opened }));
    assert.equal(state.confirms.length, confirms, json(data));
    if (question) assert.equal(state.confirms[0], question);
    assert.deepEqual(state.opened, opened, json(data));
    await close();
  }
});

test("the configuration's version, download address and force flag complete a payload", async () => {
  const { page, close } = await openPage({
    answers: [
      { prefix: remoteConfig, status: 200, body: json({ version: "7.0.0", force_update: true, update: { download_url: "https://d/conf" } }) },
      { prefix: updateUrl, status: 200, body: json({ data: { message: "m" } }) },
    ],
  });
  await page.clock.runFor(2000);
  await until(page, "window.__LUMOX_UPDATE__ !== undefined");
  const state = await page.evaluate(() => ({ update: window.__LUMOX_UPDATE__, opened: window.__opened }));
  assert.deepEqual(state.update, { version: "7.0.0", url: "https://d/conf", force: true, message: "m" });
  assert.deepEqual(state.opened, [{ via: "openExternal", url: "https://d/conf" }]);
  await close();
});

test("against the stand-in panel the whole path runs: its document, its API base and its linux update", async () => {
  const { spawn } = await import("node:child_process");
  const readline = await import("node:readline");
  const panel = spawn(path.join(root, "build", "bin", "lumox-standin-panel"), ["--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const port = await new Promise((resolve, reject) => {
    readline.createInterface({ input: panel.stdout }).once("line", (line) => resolve(JSON.parse(line).port));
    panel.once("exit", () => reject(new Error("the panel ended")));
  });
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.clock.install();
    await page.route("http://app.test/**", (route) => route.fulfill({ status: 200, contentType: "text/html", body: "<p>x" }));
    // The build's default addresses name the panel on its fixed port; the
    // page reaches the panel through the test (a web origin may not fetch a
    // loopback address directly).
    await page.route(/^http:\/\/127\.0\.0\.1:\d+\//, async (route) => {
      const moved = route.request().url().replace("127.0.0.1:38080", `127.0.0.1:${port}`);
      await route.fulfill({ response: await route.fetch({ url: moved }) });
    });
    await page.goto(pageUrl);
    await page.evaluate(() => {
      window.__confirms = [];
      window.confirm = (text) => window.__confirms.push(text) && false;
    });
    await page.addScriptTag({ content: script });
    await until(page, "Array.isArray(window.__LUMOX_UPDATE_CHECK_URLS__)");
    const base = `http://127.0.0.1:${port}`;
    assert.equal(await page.evaluate(() => window.__LUMOX_API_BASE__), base);
    assert.equal(await page.evaluate(() => window.__LUMOX_UPDATE_CHECK_URL__), `${base}/oss/update/linux.json?version=5.1.0`);
    await page.clock.runFor(2000);
    const update = await until(page, "window.__LUMOX_UPDATE__");
    assert.deepEqual(update, {
      version: "5.1.0",
      url: `${base}/download/lumox-linux-x86_64.tar.gz`,
      force: false,
      message: "检测到新版本，是否下载更新？",
    });
    assert.deepEqual(await page.evaluate(() => window.__confirms), [], "the demo's version is the client's: nothing is offered");
  } finally {
    await context.close();
    panel.kill("SIGTERM");
  }
});

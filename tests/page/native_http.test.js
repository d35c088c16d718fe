"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { loadInDom } = require("./page_dom.js");

const imports = {
  "native_http.js": ["nativeHttpRequest", "formatTimeSkew", "checkNativeSystemTime"],
};

// A page whose relay answers each request with answer(request).
function page(t, answer, { storage = {}, before } = {}) {
  const requests = [];
  const p = loadInDom({
    t,
    imports,
    answers: {
      httpRequest: ([request]) => {
        requests.push(request);
        return answer(request, requests.length);
      },
    },
    before(window) {
      window.__LUMOX_API_BASE__ = "https://panel.example";
      for (const [key, value] of Object.entries(storage)) window.localStorage.setItem(key, value);
      if (before) before(window);
    },
  });
  p.requests = requests;
  return p;
}

const credentials = (requests) => requests.map((request) => request.headers.Authorization);

test("a refused API call is retried with each stored credential form once, and the one that works is stored", async (t) => {
  const p = page(t, (request) => ({ status: request.headers.authorization === "Bearer T" ? 200 : 403, body: "x", headers: {} }),
    { storage: { auth_data: "A", authorization: "A", token: "T" } });
  const response = await p.imported.nativeHttpRequest("POST", "/api/v1/user/info", { "X-Keep": "1" }, "body");
  assert.equal(response.status, 200);
  assert.deepEqual(credentials(p.requests), [undefined, "A", "Bearer T"]);
  assert.ok(p.requests.every((request) => request.method === "POST" && request.body === "body" &&
    request.url === "https://panel.example/api/v1/user/info" && request.headers["X-Keep"] === "1"));
  assert.equal(p.window.localStorage.getItem("authorization"), "Bearer T");
  assert.deepEqual(p.logs().filter((line) => line.startsWith("native.auth.retry")),
    ["native.auth.retry: https://panel.example/api/v1/user/info attempt=1",
      "native.auth.retry: https://panel.example/api/v1/user/info attempt=2"]);
});

test("when every credential is refused the first answer is returned; other hosts, paths and statuses are not retried", async (t) => {
  const refusing = page(t, (_request, count) => ({ status: 401, body: "n" + count, headers: {} }),
    { storage: { auth_data: "A", authorization: "B", token: "T" } });
  const first = await refusing.imported.nativeHttpRequest("GET", "/api/v1/user/info", {}, null);
  assert.equal(first.body, "n1");
  assert.deepEqual(credentials(refusing.requests), [undefined, "A", "B", "Bearer T", "T"]);
  assert.equal(refusing.window.localStorage.getItem("authorization"), "B");

  const once = [["http://127.0.0.1:33212/proxies", 401], ["/api/v1/user/info", 500], ["/api/v2/x", 403],
    ["https://other.example/x/api/v1/user/info", 403], ["https://panel.example.evil/x/api/v1/user/info", 401]];
  for (const [url, status] of once) {
    const once = page(t, () => ({ status, body: "", headers: {} }), { storage: { token: "T" } });
    assert.equal((await once.imported.nativeHttpRequest("GET", url, {}, "")).status, status);
    assert.equal(once.requests.length, 1, url);
    assert.equal(once.requests[0].body, null);
  }

  const empty = page(t, () => ({ status: 403, body: "", headers: {} }));
  assert.equal((await empty.imported.nativeHttpRequest("GET", "/api/v1/user/info")).status, 403);
  assert.equal(empty.requests.length, 1);
});

test("clock skew is shown in minutes and seconds", (t) => {
  const { formatTimeSkew } = loadInDom({ t, imports }).imported;
  const cases = [[125600, "2分6秒"], [59600, "1分0秒"], [119500, "2分0秒"], [59400, "0分59秒"], [-300000, "5分0秒"],
    [undefined, "0分0秒"], [0, "0分0秒"]];
  for (const [ms, text] of cases) assert.equal(formatTimeSkew(ms), text, String(ms));
});

test("the clock check compares with the service's Date, alerts past 5 minutes, and reuses its result for 60 s", async (t) => {
  let skewMs = 0;
  const alerts = [];
  const p = page(t, () => ({ status: 200, body: "{}", headers: { date: new Date(Date.now() - skewMs).toUTCString() } }), {
    before(window) {
      window.alert = (text) => alerts.push(text);
    },
  });
  const { checkNativeSystemTime: check } = p.imported;
  const expire = () => {
    p.window.__nativeLastTimeCheckAt -= 60001;
  };

  skewMs = 4 * 60000;
  assert.equal(await check("startup"), true);
  assert.match(p.requests[0].url, /^https:\/\/panel\.example\/api\/v1\/guest\/comm\/config\?_time_check=\d+$/);
  skewMs = 6 * 60000;
  assert.equal(await check("startProxy"), true, "a check within 60 s shares the first result");
  assert.equal(p.requests.length, 1);

  expire();
  assert.equal(await check("startProxy"), false);
  assert.equal(alerts.length, 1);
  assert.ok(alerts[0].startsWith("检测到电脑系统时间和服务器时间相差 6分"), alerts[0]);
  assert.ok(alerts[0].includes("。\n\n节点连接依赖 TLS/REALITY/证书校验"));
  assert.ok(Math.abs(p.window.__nativeLastTimeSkewMs - skewMs) < 2000);
  expire();
  assert.equal(await check("startProxy"), false);
  assert.equal(alerts.length, 1, "no second alert within 60 s of the first");
  assert.ok(p.logs().some((line) => /^native\.timeCheck\.ok: skewMs=3\d{5} reason=startProxy$/.test(line)));
});

test("a skew of exactly 5 minutes passes; a missing Date or a failed call never blocks", async (t) => {
  // A whole second: the Date header has no milliseconds.
  const fixed = Math.floor(Date.now() / 1000) * 1000;
  const exact = page(t, () => ({ status: 200, headers: { Date: new Date(fixed - 300000).toUTCString() } }), {
    before(window) {
      window.alert = () => assert.fail("no alert at exactly 5 minutes");
    },
  });
  exact.window.Date.now = () => fixed;
  assert.equal(await exact.imported.checkNativeSystemTime("startup"), true);
  assert.equal(exact.window.__nativeLastTimeSkewMs, 300000);

  const noDate = page(t, () => ({ status: 200, headers: {} }));
  assert.equal(await noDate.imported.checkNativeSystemTime("startup"), true);
  assert.ok(noDate.logs().includes("native.timeCheck.skip: no-date reason=startup"));

  const failing = page(t, () => {
    throw new Error("bad URL");
  });
  assert.equal(await failing.imported.checkNativeSystemTime("startProxy"), true);
  assert.ok(failing.logs().includes("native.timeCheck.error: bad URL"));
});

"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { loadInDom, waitFor } = require("./page_dom.js");

const imports = {
  "build_settings.js": ["nativeDefaultHome", "nativeHostPlatform"],
  "host_modules.js": ["urlFromRequestOptions"],
  "login_state.js": ["nativeLogout"],
};

function page(t, { answers = {}, before } = {}) {
  return loadInDom({
    t,
    imports,
    answers,
    before(window) {
      window.__LUMOX_API_BASE__ = "https://panel.example";
      if (before) before(window);
    },
  });
}

test("process and the shell's globals are given when absent and completed when partial", (t) => {
  const p = page(t);
  const { process } = p.window;
  assert.equal(process.platform, p.imported.nativeHostPlatform);
  assert.equal(process.platform, "linux");
  assert.equal(process.env.HOME, p.imported.nativeDefaultHome);
  assert.match(process.env.HOME, /^\/home\/[^/]+$/);
  assert.equal(process.cwd(), "/");
  assert.equal(p.window.__electronGlobals.isQuit, false);
  assert.equal(p.window.__electronGlobals.win.isMinimized(), false);

  const partial = page(t, { before: (window) => {
    window.process = { platform: "own", env: { LANG: "x" } };
  } });
  assert.deepEqual({ ...partial.window.process.env }, { LANG: "x", HOME: partial.imported.nativeDefaultHome });
  assert.equal(partial.window.process.platform, "own");
});

test("require logs every call, caches modules and stubs unknown ids once", (t) => {
  const p = page(t);
  const { require } = p.window;
  assert.equal(require("path"), require("path"));
  const stub = require("left-pad");
  assert.equal(require("left-pad"), stub);
  const chained = stub.a.b("x").c.on("e").once("f");
  assert.equal(typeof chained, "function");
  assert.equal(String(stub), "");
  assert.equal(stub.then, undefined);
  assert.equal(stub.default, stub);
  assert.equal(stub.__esModule, true);
  assert.equal(p.logs().filter((line) => line === "require.stub: left-pad").length, 1);
  assert.equal(p.logs().filter((line) => line === "require: left-pad").length, 2);
  for (const id of ["electron", "path", "fs", "http", "https", "request", "request-promise", "request-promise-native",
    "js-yaml", "crypto-js", "child_process", "express", "module"]) {
    const module = require(id);
    assert.ok(module.default === module || (id === "electron" && module.default), id);
    assert.equal(module.__esModule, true, id);
  }
  assert.equal(p.logs().filter((line) => line.startsWith("require.stub")).length, 1);
});

test("the module table's neutral members", (t) => {
  const p = page(t);
  const { require } = p.window;
  const path = require("path");
  assert.equal(path.join("/a/", "/b", "c"), "/a/b/c");
  assert.equal(path.resolve("a", "b"), "a/b");
  assert.equal(path.dirname("/x/y/z.txt"), "/x/y");
  assert.equal(path.dirname("/x"), "/");
  assert.equal(path.dirname("x"), "/");
  assert.equal(path.basename("/x/y/z.txt"), "z.txt");
  const yaml = require("js-yaml");
  assert.deepEqual({ ...yaml.load("a: 1") }, {});
  assert.equal(yaml.dump(null), "");
  assert.equal(require("child_process").execFileSync("ls"), "");
  assert.equal(require("module").prototype.require, p.window.require);
  const crypto = require("crypto-js");
  assert.ok(p.logs().includes("crypto-js missing"));
  assert.equal(crypto.enc.Utf8.parse("v").toString(), "v");
  assert.equal(crypto.AES.encrypt("x").toString(), "x");
});

test("express answers listen after a turn, with the callback in either place", async (t) => {
  const { require } = page(t).window;
  const express = require("express");
  const app = express();
  assert.equal(app.use().get().post().put(), app);
  const heard = [];
  app.listen(1, "127.0.0.1", () => heard.push("host"));
  app.listen(1, () => heard.push("no host"));
  assert.deepEqual(heard, []);
  await waitFor(() => heard.length === 2, { what: "listen callbacks" });
  let nexts = 0;
  express.static("dist")(null, null, () => (nexts += 1));
  assert.equal(nexts, 1);
});

test("the credential files read and write the login through local storage", (t) => {
  const p = page(t);
  const fs = p.window.require("fs");
  assert.equal(fs.existsSync("/home/me/.app/token"), false);
  assert.throws(() => fs.readFileSync("/home/me/.app/token"),
    (error) => error.message === "ENOENT: no such file or directory, open /home/me/.app/token");
  assert.equal(fs.readFileSync("/etc/hosts"), "");
  fs.writeFileSync("C:\\app\\auth_data", "blob");
  assert.equal(p.window.localStorage.getItem("auth_data"), "blob");
  assert.equal(p.window.localStorage.getItem("authorization"), "blob");
  assert.equal(fs.readFileSync("auth_data"), "blob");
  p.window.localStorage.setItem("token", "T");
  assert.equal(fs.existsSync("/x/token"), true);
  assert.equal(fs.readFileSync("/x/TOKEN"), "T");
  fs.writeFileSync("/etc/other", "x");
  assert.equal(p.window.localStorage.length, 3);
});

test("the shell module logs member reads, keeps stubs and is never thenable", async (t) => {
  const p = page(t, { answers: { openExternal: () => true, setAutoLaunch: ([settings]) => ({ autoLaunch: settings.openAtLogin }) } });
  const electron = p.window.require("electron");
  const { remote } = electron;
  assert.equal(await remote.app.getPath("nothing"), "/");
  assert.equal(await Promise.resolve(remote.whatever), remote.whatever);
  assert.equal(electron.unknownMember, electron.unknownMember);
  assert.equal(electron.then, undefined);
  assert.equal(remote.default, remote);
  assert.equal(remote.__esModule, true);
  assert.ok(p.logs().includes("electron.get: remote"));
  assert.ok(p.logs().includes("electron.remote.get: whatever"));
  assert.equal(remote.app.getPath("home"), p.imported.nativeDefaultHome);
  assert.equal(remote.app.getPath("userData"), p.imported.nativeDefaultHome + "/.local/share/lumox");
  assert.equal(remote.getGlobal(), p.window.__electronGlobals);
  assert.equal(remote.getGlobal("sharedThing"), p.window.__electronGlobals.sharedThing);
  assert.equal(JSON.stringify(electron.Menu.buildFromTemplate()), "{\"template\":[]}");

  electron.shell.openExternal("https://help.example/");
  await waitFor(() => p.calls("openExternal").length === 1, { what: "openExternal" });
  assert.deepEqual(p.calls("openExternal")[0].args, ["https://help.example/"]);

  remote.app.setLoginItemSettings({ openAtLogin: 1 });
  assert.equal(remote.app.getLoginItemSettings().openAtLogin, true);
  await waitFor(() => p.calls("setAutoLaunch").length === 1, { what: "setAutoLaunch" });
  assert.deepEqual(p.calls("setAutoLaunch")[0].args, [{ openAtLogin: true }]);
  assert.ok(p.window.__nativeAutoLaunchElectronAt > 0);
});

test("HTTP modules go through the relay with the API base and answer in Node's shapes", async (t) => {
  const requests = [];
  const p = page(t, {
    answers: {
      httpRequest: ([request]) => {
        requests.push(request);
        return { status: 404, statusText: "Not Found", body: '{"message":"nope"}', headers: { "content-type": "application/json" } };
      },
    },
  });
  const { require } = p.window;

  const got = await new Promise((resolve) => require("request")({ url: "/api/v1/x", method: "POST", body: "b" },
    (error, response, body) => resolve({ error, response, body })));
  assert.equal(got.error, null);
  assert.equal(got.response.statusCode, 404);
  assert.equal(got.body, '{"message":"nope"}');
  assert.deepEqual(requests.at(-1), { method: "POST", url: "https://panel.example/api/v1/x", headers: {}, body: "b" });

  const parsed = await require("request-promise").post({ uri: "api/v1/y", json: true, body: { a: 1 } });
  assert.deepEqual({ ...parsed }, { message: "nope" });
  assert.equal(requests.at(-1).url, "https://panel.example/api/v1/y");
  assert.equal(requests.at(-1).method, "POST");
  assert.equal(requests.at(-1).body, '{"a":1}');
  assert.equal(requests.at(-1).headers["Content-Type"], "application/json");
  const full = await require("request-promise")({ url: "/api/v1/z", simple: false });
  assert.equal(full.statusCode, 404);
  assert.equal(full.statusMessage, "Not Found");

  const before = requests.length;
  const chunks = [];
  const request = require("http").get({ hostname: "example.com", port: 8080, path: "api/v1/w" }, (response) => {
    response.on("data", (chunk) => chunks.push(chunk)).on("end", () => chunks.push("end"));
  });
  request.end();
  await waitFor(() => chunks.length === 2, { what: "the response events" });
  assert.deepEqual(chunks, ['{"message":"nope"}', "end"]);
  assert.equal(requests.length, before + 1, "a GET that is also ended by its caller is sent once");
  assert.equal(requests.at(-1).url, "https://panel.example/api/v1/w");
  assert.ok(p.logs().includes("node-http.native: https://panel.example/api/v1/w"));
});

test("request options become addresses", (t) => {
  const { urlFromRequestOptions: url } = page(t).imported;
  const cases = [
    ["https://a/b", "https://a/b"],
    [undefined, ""],
    [{ href: "h", url: "u" }, "u"],
    [{ hostname: "h", host: "x", port: 81, path: "p" }, "http://h:81/p"],
    [{ host: "h:90", port: 81, protocol: "https" }, "https://h:90/"],
    [{ pathname: "/q" }, "http://127.0.0.1/q"],
  ];
  for (const [options, address] of cases) assert.equal(url(options), address, JSON.stringify(options));
});

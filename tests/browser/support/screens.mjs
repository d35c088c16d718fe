// Helpers of the screen tests: the fixture front-end, a login at the
// stand-in panel, and direct native calls to the host (as the page would make).
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, openPage, startHost, startPageServer, startPanel, waitFor } from "./harness.mjs";

const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "fixtures");

export const fixtureRoutes = {
  "/screens.html": { body: fs.readFileSync(path.join(fixtures, "screens.html"), "utf8") },
};

// A TCP listener that accepts and closes: a node the health check can reach.
export async function startNodeListener() {
  const server = net.createServer((socket) => socket.end());
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { port: server.address().port, stop: () => new Promise((resolve) => server.close(resolve)) };
}

export async function login(panel) {
  const response = await fetch(panel.url + "/api/v1/passport/auth/login", {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: "email=alice%40example.com&password=lumox-demo",
  });
  const answer = await response.json();
  return answer.data;
}

// Storage the front-end holds after a login, written before the page script runs.
export function loggedInScript(data, language = "en") {
  return `(() => {
    if (sessionStorage.getItem("__fixtureStorage")) return;
    sessionStorage.setItem("__fixtureStorage", "1");
    localStorage.setItem("token", ${JSON.stringify(data.token)});
    localStorage.setItem("auth_data", ${JSON.stringify(data.auth_data)});
    localStorage.setItem("umi_locale", ${JSON.stringify(language)});
  })();`;
}

let callCount = 0;

// Calls a native command on the host directly; resolves with its answer, or
// rejects with the native error text.
export function callHost(host, name, args = []) {
  callCount += 1;
  const id = "screens-test-" + callCount;
  const marker = JSON.stringify(id) + ", ";
  return new Promise((resolve, reject) => {
    const stop = host.onLine((line) => {
      if (typeof line.evaluate !== "string" || !line.evaluate.includes("(" + marker)) return;
      stop();
      const value = JSON.parse(line.evaluate.slice(line.evaluate.indexOf("(" + marker) + marker.length + 1).replace(/\);\s*$/, ""));
      if (line.evaluate.includes("__nativeBridgeReject")) reject(new Error(value));
      else resolve(value);
    });
    host.send({ message: "nativeBridge", body: { id, name, args } });
  });
}

// A session on the fixture, logged in, with the subscription installed when
// subscribe is set (the core then runs).
// prepare(host) runs before the page opens.
export async function startScreenSession({ language = "en", panelArgs = [], subscribe = false, hash = "#/", query = "", prepare } = {}) {
  const stops = [];
  const stop = async () => {
    for (const fn of stops.reverse()) await fn().catch(() => {});
  };
  try {
    const panel = await startPanel({ args: panelArgs });
    stops.push(panel.stop);
    const server = await startPageServer({ routes: fixtureRoutes });
    stops.push(server.stop);
    const host = await startHost();
    stops.push(host.stop);
    const browser = await launchBrowser();
    stops.push(() => browser.close());
    const data = await login(panel);
    if (subscribe) {
      const url = `${panel.url}/api/v1/client/subscribe?token=${encodeURIComponent(data.token)}&flag=clash.meta`;
      await callHost(host, "updateConfig", [url]);
    }
    if (prepare) await prepare(host);
    const { context, page } = await openPage(browser, host, { apiBase: panel.url, initScripts: [loggedInScript(data, language)] });
    page.on("dialog", (dialog) => dialog.accept());
    await page.goto(server.url + "/screens.html" + query + hash);
    await page.waitForFunction(() => window.__fixture && window.clash && window.clash.__nativeBridge);
    const logs = () => host.logText().split("\n").filter(Boolean);
    return { panel, server, host, browser, context, page, data, logs, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

export { waitFor };

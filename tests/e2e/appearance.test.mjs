// The window follows the desktop's light or dark preference: the desktop
// portal's color-scheme decides, GTK's own hints (settings.ini, GTK_THEME)
// stand in without it, and a change the portal announces reaches the page
// at once. The page's own report (prefers-color-scheme) is what is checked.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import { App, bin, until } from "./harness.mjs";
import { DesktopApp } from "./support/app.mjs";
import { makeDesktop, makeTempFolder } from "./support/world.mjs";

// The fake portal on the test's session bus; resolves once it owns its name.
async function startPortal(colorScheme, version = 2) {
  const child = spawn(bin("lumox-test-appearance-portal"), [String(colorScheme), "--version", String(version)],
    { stdio: ["pipe", "pipe", "inherit"] });
  const messages = [];
  readline.createInterface({ input: child.stdout }).on("line", (line) => messages.push(JSON.parse(line)));
  const exited = new Promise((resolve) => child.once("exit", resolve));
  await until(() => messages.some((message) => message.ready), "the appearance portal on the bus");
  return {
    reads: () => messages.filter((message) => message.read).map((message) => message.read),
    set(value) {
      child.stdin.write(`${value}\n`);
      return until(() => messages.some((message) => message.changed === value), `the portal announcing ${value}`);
    },
    async stop() {
      child.kill("SIGTERM");
      await exited;
    },
  };
}

// Starts the fixture app with GTK's settings.ini (when `preferDark` is set)
// and extra environment; `portal` is started first when given.
async function launchAppearanceApp({ portal, portalVersion, preferDark, env = {} }) {
  const started = portal === undefined ? null : await startPortal(portal, portalVersion);
  const app = new App({ scenario: "appearance" });
  const config = path.join(app.folder, "config");
  if (preferDark !== undefined) {
    fs.mkdirSync(path.join(config, "gtk-3.0"), { recursive: true });
    fs.writeFileSync(path.join(config, "gtk-3.0", "settings.ini"),
      `[Settings]\ngtk-application-prefer-dark-theme=${preferDark ? "true" : "false"}\n`);
  }
  const environment = { ...process.env, XDG_CONFIG_HOME: config, ...env };
  if (!("GTK_THEME" in env)) delete environment.GTK_THEME;
  app.launch(undefined, { env: environment });
  return { app, portal: started };
}

const pageReports = (app) => app.lines(/fixture\.appearance /).map((line) => line.split("fixture.appearance ")[1].trim());

test("the portal's color-scheme decides; without one, GTK's settings.ini or GTK_THEME does", async () => {
  const cases = [
    { name: "portal: dark", portal: 1, page: "dark", log: "dark (portal)" },
    // Its bus object refuses ReadOne as an unknown method, as an older portal does.
    { name: "portal of version 1 (Read only): dark", portal: 1, portalVersion: 1, page: "dark", log: "dark (portal)", reads: ["Read"] },
    { name: "portal: light over settings.ini's dark", portal: 2, preferDark: true, page: "light", log: "light (portal)" },
    { name: "portal: no preference, settings.ini dark", portal: 0, preferDark: true, page: "dark", log: "dark (gtk)" },
    { name: "portal: no preference, nothing else", portal: 0, page: "light", log: "light (gtk)" },
    { name: "no portal, settings.ini dark", preferDark: true, page: "dark", log: "dark (gtk)" },
    { name: "no portal, GTK_THEME=Adwaita:dark", env: { GTK_THEME: "Adwaita:dark" }, page: "dark", log: "dark (gtk)" },
  ];
  for (const { name, page, log, reads, ...launch } of cases) {
    const { app, portal } = await launchAppearanceApp(launch);
    try {
      await app.waitForLog(/fixture\.appearance /, 45000);
      assert.deepEqual(pageReports(app), [page], name);
      assert.deepEqual(app.lines(/native\.appearance: /).map((line) => line.split("native.appearance: ")[1].trim()).slice(-1),
        [log], name);
      if (reads) assert.deepEqual(portal.reads(), reads, name);
    } finally {
      try {
        await app.stop();
      } finally {
        await portal?.stop();
      }
    }
  }
});

test("a change the portal announces reaches the open page, both ways", async () => {
  const { app, portal } = await launchAppearanceApp({ portal: 2 });
  try {
    await app.waitForLog(/fixture\.appearance /, 45000);
    await portal.set(1);
    await until(() => pageReports(app).length === 2, "the page told of dark");
    await portal.set(2);
    await until(() => pageReports(app).length === 3, "the page told of light");
    // A value the portal does not know leaves GTK's hints (light here) in charge.
    await portal.set(7);
    await portal.set(1);
    await until(() => pageReports(app).length === 4, "the page told of dark again");
    assert.deepEqual(pageReports(app), ["light", "dark", "light", "dark"]);
  } finally {
    // The portal goes whatever the app's end did: it holds the bus name.
    try {
      await app.stop();
    } finally {
      await portal.stop();
    }
  }
});

// The real front-end in a dark desktop: its dark background, in a picture
// kept under build/screenshots/e2e.
test("the real front-end draws its dark palette when the desktop prefers dark", async (t) => {
  const root = makeTempFolder("appearance");
  t.after(() => fs.rmSync(root, { recursive: true, force: true, maxRetries: 50, retryDelay: 200 }));
  const portal = await startPortal(1);
  const desktop = makeDesktop(root);
  delete desktop.env.GTK_THEME;
  const app = new DesktopApp(desktop).launch();
  try {
    await app.mainWindow();
    await app.waitForLog(/native\.appearance: dark \(portal\)/);
    // The login screen drawn: its button in the dark palette's accent
    // (#6883ff, light #3457f5) on its background (#0e1014, light #f3f4f7).
    await until(() => app.pixel(100, 410) === "#6883ff", "the login button in the dark accent", 30000);
    assert.equal(app.pixel(6, 554), "#0e1014");
    app.screenshot("login-dark");
  } finally {
    // The portal goes whatever the app's end did: it holds the bus name.
    try {
      await app.stop();
    } finally {
      await portal.stop();
    }
  }
});

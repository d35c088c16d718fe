// The tray item as a StatusNotifierWatcher sees it: title, label and menu;
// its entries show the window and quit; a middle click toggles the window.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import readline from "node:readline";
import { App, bin, until, xdotool } from "./harness.mjs";

function visibleWindows(app) {
  try {
    return xdotool("search", "--onlyvisible", "--pid", String(app.process.pid), "--name", "^Lumox$").split("\n");
  } catch {
    return [];
  }
}

function gdbus(...args) {
  return execFileSync("gdbus", ["call", "--session", ...args], { encoding: "utf8" });
}

async function startWatcher() {
  const watcher = spawn(bin("lumox-test-sni-watcher"), [], { stdio: ["ignore", "pipe", "inherit"] });
  const items = [];
  let watching = false;
  readline.createInterface({ input: watcher.stdout }).on("line", (line) => {
    const message = JSON.parse(line);
    if (message.watching) watching = true;
    else items.push(message);
  });
  await until(() => watching, "the watcher on the bus");
  return { items, stop: () => watcher.kill("SIGTERM") };
}

// The menu's entries as [id, label, type] from dbusmenu's GetLayout text.
function menuEntries(item, menuPath) {
  const layout = gdbus("--dest", item.sender, "--object-path", menuPath, "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]");
  const entries = [];
  for (const match of layout.matchAll(/\((\d+), \{([^}]*)\}, @?a?v? ?\[\]\)/g)) {
    const label = /'label': <'([^']*)'>/.exec(match[2])?.[1] ?? "";
    const type = /'type': <'([^']*)'>/.exec(match[2])?.[1] ?? "standard";
    entries.push([Number(match[1]), label, type]);
  }
  return entries;
}

test("the tray item is LUMOX with 显示窗口, a separator and 退出; they show the window and quit; a middle click toggles it", async () => {
  const watcher = await startWatcher();
  const app = new App({ scenario: "basic" });
  app.launch();
  try {
    await app.waitForLog(/fixture\.settings /);
    const item = await until(() => watcher.items[0], "the item registered");
    const properties = gdbus("--dest", item.sender, "--object-path", item.path, "--method",
      "org.freedesktop.DBus.Properties.GetAll", "org.kde.StatusNotifierItem");
    assert.match(properties, /'Title': <'LUMOX'>/);
    const labels = gdbus("--dest", item.sender, "--object-path", item.path, "--method",
      "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "XAyatanaLabel");
    assert.match(labels, /'LUMOX'/);
    const menuPath = /'Menu': <objectpath '([^']+)'>/.exec(properties)[1];
    const entries = menuEntries(item, menuPath);
    assert.deepEqual(entries.map(([, label, type]) => [label, type]), [["显示窗口", "standard"], ["", "separator"], ["退出", "standard"]]);

    const window = await app.mainWindow();
    xdotool("windowunmap", "--sync", window);
    gdbus("--dest", item.sender, "--object-path", menuPath, "--method", "com.canonical.dbusmenu.Event", "--",
      String(entries[0][0]), "clicked", "<0>", "0");
    assert.equal(await app.mainWindow(), window, "显示窗口 shows the same window");

    // A middle click (SecondaryActivate) toggles the window.
    const middleClick = () => gdbus("--dest", item.sender, "--object-path", item.path, "--method",
      "org.kde.StatusNotifierItem.SecondaryActivate", "--", "0", "0");
    middleClick();
    await until(() => !visibleWindows(app).includes(window), "the window hidden by a middle click");
    middleClick();
    await until(() => visibleWindows(app).includes(window), "the window shown by a middle click");

    gdbus("--dest", item.sender, "--object-path", menuPath, "--method", "com.canonical.dbusmenu.Event", "--",
      String(entries[2][0]), "clicked", "<0>", "0");
    assert.deepEqual(await app.process.exited, { code: 0, signal: null });
    assert.equal(app.lines(/native\.shutdown\.complete/).length, 1);
  } finally {
    watcher.stop();
    await app.stop();
  }
});

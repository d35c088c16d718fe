// alert() and confirm() as modal dialogs on the window, answered by keyboard.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { App, until, xdotool } from "./harness.mjs";

// The app's visible windows that are transient for the main window.
function dialogsOf(app, mainWindow) {
  let ids;
  try {
    ids = xdotool("search", "--onlyvisible", "--pid", String(app.process.pid), "--name", "").split("\n");
  } catch {
    return [];
  }
  return ids.filter((id) => {
    const transient = execFileSync("xprop", ["-id", id, "WM_TRANSIENT_FOR"], { encoding: "utf8" });
    const owner = /window id # (0x[0-9a-f]+)/.exec(transient)?.[1];
    return owner !== undefined && Number(owner) === Number(mainWindow);
  });
}

async function answerDialog(app, mainWindow, key) {
  const dialog = await until(() => dialogsOf(app, mainWindow)[0], "a dialog");
  xdotool("windowfocus", "--sync", dialog, "key", key);
  await until(() => !dialogsOf(app, mainWindow).includes(dialog), "the dialog closed");
}

test("Escape answers confirm() false, Return answers it true and dismisses alert()", async () => {
  const app = new App({ scenario: "dialogs" });
  app.launch();
  try {
    const mainWindow = await app.mainWindow();
    await app.waitForLog(/fixture\.loaded dialogs/);
    await answerDialog(app, mainWindow, "Escape");
    await app.waitForLog(/fixture\.confirm-1 false/);
    await answerDialog(app, mainWindow, "Return");
    await app.waitForLog(/fixture\.confirm-2 true/);
    await answerDialog(app, mainWindow, "Return");
    await app.waitForLog(/fixture\.alert-done/);
  } finally {
    await app.stop();
  }
});

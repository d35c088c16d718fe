// The tray item as a StatusNotifierWatcher sees it: title, label and menu;
// its entries show the window and quit; a middle click toggles the window;
// its texts follow the language the page keeps.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { App, until, xdotool } from "./harness.mjs";
import { outline, startWatcher, trayItemOf } from "./support/tray.mjs";

function visibleWindows(app) {
  try {
    return xdotool("search", "--onlyvisible", "--pid", String(app.process.pid), "--name", "^Lumox$").split("\n");
  } catch {
    return [];
  }
}

test("the tray item is LUMOX with 显示窗口, a separator and 退出; they show the window and quit; a middle click toggles it", async () => {
  const watcher = await startWatcher();
  const app = new App({ scenario: "basic" });
  app.launch();
  try {
    await app.waitForLog(/fixture\.settings /);
    const item = await trayItemOf(watcher);
    assert.match(item.properties(), /'Title': <'LUMOX'>/);
    assert.match(item.property("XAyatanaLabel"), /'LUMOX'/);
    // Without a core, and with a page that names no language: not
    // connected, no nodes, the texts in simplified Chinese.
    assert.deepEqual(outline(item.menu()), [
      "未连接", "连接", "---", "(•) 规则模式", "全局模式", "直连模式", ["节点线路", ["暂无节点"]], "---",
      "显示窗口", "---", "退出",
    ]);
    assert.equal(item.entry("未连接").enabled, false);
    assert.deepEqual(item.icon(), { file: "lumox-off.svg", description: "未连接" });
    assert.deepEqual(item.tooltip(), { title: "LUMOX", text: "未连接" });

    const window = await app.mainWindow();
    xdotool("windowunmap", "--sync", window);
    item.click("显示窗口");
    assert.equal(await app.mainWindow(), window, "显示窗口 shows the same window");

    // A middle click (SecondaryActivate) toggles the window.
    const middleClick = () => execFileSync("gdbus", ["call", "--session", "--dest", item.sender, "--object-path", item.path,
      "--method", "org.kde.StatusNotifierItem.SecondaryActivate", "--", "0", "0"]);
    middleClick();
    await until(() => !visibleWindows(app).includes(window), "the window hidden by a middle click");
    middleClick();
    await until(() => visibleWindows(app).includes(window), "the window shown by a middle click");

    item.click("退出");
    assert.deepEqual(await app.process.exited, { code: 0, signal: null });
    assert.equal(app.lines(/native\.shutdown\.complete/).length, 1);
  } finally {
    watcher.stop();
    await app.stop();
  }
});

// The page's language key reaches the tray: every text changes with it.
test("the tray speaks the language the page keeps", async () => {
  const cases = [
    { language: "en-US", texts: ["Not connected", "Connect", "---", "(•) Rule Mode", "Global Mode", "Direct Mode",
      ["Node Line", ["No nodes yet"]], "---", "Show Window", "---", "Quit"] },
    { language: "ja-JP", texts: ["未接続", "接続", "---", "(•) ルールモード", "グローバルモード", "ダイレクトモード",
      ["ノード回線", ["ノードがありません"]], "---", "ウィンドウを表示", "---", "終了"] },
  ];
  for (const { language, texts } of cases) {
    const watcher = await startWatcher();
    const app = new App({ scenario: "language", language });
    app.launch();
    try {
      await app.waitForLog(/fixture\.language /);
      const item = await trayItemOf(watcher);
      await until(() => item.entry(texts[0]), `the tray in ${language}`);
      assert.deepEqual(outline(item.menu()), texts);
      assert.deepEqual(item.tooltip(), { title: "LUMOX", text: texts[0] });
      assert.match(app.log(), new RegExp(`native\\.bridge\\.call: setLanguage \\["${language.slice(0, 2)}"\\]`));
    } finally {
      watcher.stop();
      await app.stop();
    }
  }
});

// Every screen fits the 420 x 560 window in each of the five languages, in
// the light and the dark palette: the front-end's screens and the page
// script's own (settings grid, node picker, ticket pages, toast) on the real
// front-end over the real host. Nothing reaches past the window's sides,
// no text box cuts or spills its text, and Japanese and Korean tile labels
// break between words only. A picture of each screen is kept under
// <build>/screenshots/looks.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { buildDir, waitFor } from "./support/harness.mjs";
import { languages, startAppScreens } from "./support/app_screens.mjs";

const screenshotDir = path.join(buildDir, "screenshots", "looks");

let app;
before(async () => {
  app = await startAppScreens();
});
after(async () => {
  await app?.stop();
});

// What does not fit, as texts naming the element: run in the page.
function fitProblems() {
  const width = window.innerWidth;
  const problems = [];
  const name = (element) => {
    const classes = typeof element.className === "string" && element.className.trim() ? "." + element.className.trim().split(/\s+/).join(".") : "";
    return `${element.tagName.toLowerCase()}${element.id ? "#" + element.id : ""}${classes} "${(element.innerText || "").trim().slice(0, 40)}"`;
  };
  const shown = (element) => element.checkVisibility({ opacityProperty: true, visibilityProperty: true }) &&
    !element.closest('[data-native-original-settings-grid="1"]');
  // The part of an element's box its clipping ancestors let show.
  const visibleBox = (element) => {
    let { left, right, top, bottom } = element.getBoundingClientRect();
    for (let level = element.parentElement; level; level = level.parentElement) {
      const style = getComputedStyle(level);
      if (style.overflowX === "visible" && style.overflowY === "visible") continue;
      const box = level.getBoundingClientRect();
      left = Math.max(left, box.left);
      right = Math.min(right, box.right);
      top = Math.max(top, box.top);
      bottom = Math.min(bottom, box.bottom);
    }
    return { left, right, top, bottom };
  };
  if (document.documentElement.scrollWidth > width) problems.push(`the page scrolls sideways (${document.documentElement.scrollWidth}px)`);
  for (const element of document.body.querySelectorAll("*")) {
    if (["STYLE", "SCRIPT", "svg"].includes(element.tagName) || element.closest("svg") || !shown(element)) continue;
    const box = visibleBox(element);
    if (box.right - box.left < 1 || box.bottom - box.top < 1) continue;
    if (box.left < -0.5 || box.right > width + 0.5) problems.push(`${name(element)} reaches past the window (${Math.round(box.left)}..${Math.round(box.right)})`);
    const texts = [...element.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE && node.data.trim() !== "");
    if (texts.length === 0) continue;
    if (element.clientWidth > 0 && element.scrollWidth > element.clientWidth + 1) {
      problems.push(`${name(element)} cuts its text (${element.scrollWidth} > ${element.clientWidth})`);
    }
    const own = element.getBoundingClientRect();
    // Whether a visible character of the text lies outside the box (a space
    // may hang past the end of a wrapped line: that hides nothing).
    const charactersOutside = (text) => {
      let index = 0;
      for (const character of text.data) {
        const range = document.createRange();
        range.setStart(text, index);
        range.setEnd(text, index + character.length);
        index += character.length;
        if (/\s/.test(character)) continue;
        if ([...range.getClientRects()].some((rect) => rect.left < own.left - 1 || rect.right > own.right + 1)) return true;
      }
      return false;
    };
    for (const text of texts) {
      const range = document.createRange();
      range.selectNodeContents(text);
      for (const rect of range.getClientRects()) {
        if (rect.width < 1) continue;
        // Upright, a line counts as outside when its middle is: a font's
        // ascent and descent (CJK, an emoji flag) may exceed a tight line height.
        const middle = (rect.top + rect.bottom) / 2;
        const sideways = rect.left < own.left - 1 || rect.right > own.right + 1;
        if ((sideways && charactersOutside(text)) || middle < own.top || middle > own.bottom) {
          problems.push(`${name(element)} spills its text "${text.data.trim().slice(0, 20)}"`);
          break;
        }
      }
    }
  }
  return problems;
}

// The lines of each Japanese or Korean tile label, split where it wraps.
function labelLines() {
  const lines = [];
  for (const label of document.querySelectorAll(".tile-label, #__nativeSettingsGrid .native-settings-label")) {
    if (label.closest('[data-native-original-settings-grid="1"]') || !label.checkVisibility()) continue;
    const text = label.firstChild;
    if (!text || text.nodeType !== Node.TEXT_NODE) continue;
    const parts = [];
    let lastTop = null;
    for (let index = 0; index < text.data.length; index += 1) {
      const range = document.createRange();
      range.setStart(text, index);
      range.setEnd(text, index + 1);
      const rect = range.getClientRects()[0];
      if (!rect) continue;
      if (lastTop === null || rect.top > lastTop + 2) parts.push("");
      if (lastTop === null || rect.top > lastTop + 2) lastTop = rect.top;
      parts[parts.length - 1] += text.data[index];
    }
    lines.push(parts);
  }
  return lines;
}

// The words of the Japanese tile labels: a label breaks only between them.
const japaneseWords = ["マイ", "アカウント", "ルール", "グローバル", "ダイレクト", "モード", "ログイン", "時に", "起動", "TUN"];

function breaksInsideAWord(language, parts) {
  const breaks = [];
  let at = 0;
  for (const part of parts.slice(0, -1)) {
    at += part.length;
    breaks.push(at);
  }
  const text = parts.join("");
  return breaks.filter((position) => {
    if (language === "ko") return !/\s/.test(text[position - 1]) && !/\s/.test(text[position]);
    // A Japanese break must fall where the label splits into known words.
    const before = text.slice(0, position).trim();
    const rest = text.slice(position).trim();
    const splits = (piece) => piece === "" || japaneseWords.some((word) => piece.startsWith(word) && splits(piece.slice(word.length)));
    return !(splits(before) && splits(rest));
  }).length > 0;
}

async function check(page, seen, label) {
  await page.waitForTimeout(350); // the page script's adaptations settle
  fs.mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: path.join(screenshotDir, `${label}.png`) });
  const problems = await page.evaluate(fitProblems);
  if (problems.length) seen.push(`${label}: ${problems.join("; ")}`);
  const [language] = label.split("-");
  if (language === "ja" || language === "ko") {
    for (const parts of await page.evaluate(labelLines)) {
      if (breaksInsideAWord(language, parts)) seen.push(`${label}: the tile label "${parts.join("")}" breaks inside a word: ${parts.join(" | ")}`);
    }
  }
}

const settled = (page) => waitFor(() => page.evaluate(() => !document.querySelector(".spinner, .is-placeholder, .is-spinning")),
  { what: "the screen's data", limitMs: 15000 });

async function visit(page, hash, ready) {
  await page.evaluate((target) => {
    location.hash = target;
  }, hash);
  await page.locator(ready).first().waitFor();
  await settled(page);
}

for (const [code, language] of Object.entries(languages)) {
  for (const colorScheme of ["light", "dark"]) {
    test(`every screen fits 420 x 560 in ${language}, ${colorScheme}`, async () => {
      const seen = [];
      const label = (screen) => `${code}-${colorScheme}-${screen}`;

      const signedOut = await app.open({ language, colorScheme, hash: "#/login", signedOut: true });
      await signedOut.page.locator('input[type="password"]').waitFor();
      await check(signedOut.page, seen, label("login"));
      await signedOut.context.close();

      const { page, context, errors } = await app.open({ language, colorScheme });
      await page.locator("[data-node-card]").waitFor();
      await settled(page);
      await check(page, seen, label("home"));
      for (const [screen, hash, ready] of [
        ["route", "#/route", ".node-row"],
        ["profile", "#/profile", "main.page > *"],
        ["orders", "#/orders", "main.page > *"],
        ["plans", "#/plans", ".plan"],
        ["notices", "#/notices", ".notice"],
        ["me", "#/me", "#__nativeSettingsGrid"],
      ]) {
        await visit(page, hash, ready);
        await check(page, seen, label(screen));
      }
      // The route page's mode chip, its sheet of the three modes, and the chip
      // with the longest of their names.
      await visit(page, "#/route", ".node-row");
      await page.locator("[data-mode-chip]").click();
      await page.locator("[data-mode-sheet] [role=radio]").first().waitFor();
      await check(page, seen, label("route-mode-sheet"));
      for (const mode of ["global", "direct", "rule"]) {
        // The sheet is open for the first choice already.
        if (mode !== "global") await page.locator("[data-mode-chip]").click();
        await page.locator(`[data-mode-sheet] [data-mode="${mode}"]`).click();
        await page.locator("[data-mode-sheet]").waitFor({ state: "detached" });
        await page.waitForFunction((chosen) => window.__nativeSettingsCache?.mode === chosen, mode);
        if (mode !== "rule") await check(page, seen, label(`route-${mode}`));
      }
      await visit(page, "#/me", "#__nativeSettingsGrid");

      // The account screen's language menu.
      await page.locator("[data-language-button]").click();
      await page.locator("[data-language]").first().waitFor();
      await check(page, seen, label("language-menu"));
      await page.keyboard.press("Escape");
      await page.locator("[data-language-button]").click({ force: true }).catch(() => {});

      // The ticket pages the page script draws, and its toast.
      await visit(page, "#/me", "#__nativeSettingsGrid");
      await page.click('[data-native-settings-action="ticket"]');
      await page.locator("#__nativeTicketPage [data-native-ticket-new]").waitFor();
      await check(page, seen, label("tickets"));
      if (await page.locator("[data-native-ticket-open]").count()) {
        await page.locator("[data-native-ticket-open]").first().click();
        await page.locator("[data-native-ticket-reply-text]").waitFor();
        await check(page, seen, label("ticket-detail"));
        await page.click("[data-native-ticket-list]");
      }
      await page.locator("#__nativeTicketPage [data-native-ticket-new]").click();
      await page.locator("[data-native-ticket-subject]").waitFor();
      await check(page, seen, label("ticket-new"));
      await page.click("[data-native-ticket-submit]");
      await waitFor(() => page.evaluate(() => document.getElementById("__nativeStateToast")?.style.opacity === "1"), { what: "the toast" });
      await check(page, seen, label("toast"));
      // Back to the list once it is drawn again (it reloads), then out.
      await page.click("[data-native-ticket-list]");
      await page.locator("#__nativeTicketPage [data-native-ticket-new]").waitFor();
      await page.locator("#__nativeTicketPage [data-native-ticket-back]").click();
      await page.locator("#__nativeTicketPage").waitFor({ state: "hidden" });

      // The page script's node picker, as a front-end without a picker of its
      // own gets it (ours declares its route page, so the marker goes for
      // this look), then home while connected.
      await visit(page, "#/home", "[data-node-card]");
      if (code !== "zh") {
        await page.evaluate(() => document.querySelector('meta[name="lumox-node-picker"]')?.remove());
        await page.click("[data-node-card]");
        await page.locator("#__nativeProxyPicker [data-native-proxy-name]").first().waitFor();
        await check(page, seen, label("picker"));
        await page.click("[data-native-picker-close]");
      }
      await visit(page, "#/home", "[data-node-card]");
      await page.locator("[data-connect-button]").click();
      await page.locator(".status.is-on").waitFor({ timeout: 20000 });
      await check(page, seen, label("home-connected"));
      await page.locator("[data-connect-button]").click();
      await page.locator(".status.is-on").waitFor({ state: "detached", timeout: 20000 });

      assert.deepEqual(errors, []);
      assert.deepEqual(seen, []);
      await context.close();
    });
  }
}

import { test } from "node:test";
import assert from "node:assert/strict";
import { startScreenSession, waitFor } from "./support/screens.mjs";

const evil = '<img src=x onerror="window.__ran=1">';

// The ticket screen as the user sees it.
const screen = (page) => page.evaluate(() => {
  const root = document.getElementById("__nativeTicketPage");
  if (!root) return null;
  return {
    title: root.querySelector(".nt-title").textContent,
    cards: [...root.querySelectorAll("[data-native-ticket-open]")].map((card) => ({
      id: card.getAttribute("data-native-ticket-open"),
      subject: card.querySelector(".nt-subject").textContent,
      status: card.querySelector(".nt-badge").textContent,
      time: card.querySelector(".nt-meta") ? card.querySelector(".nt-meta").textContent : "",
    })),
    messages: [...root.querySelectorAll(".nt-message")].map((entry) => ({
      text: entry.firstChild.textContent, admin: entry.classList.contains("admin"), meta: entry.querySelector(".nt-meta").textContent,
    })),
    markup: root.querySelectorAll("img").length,
  };
});

const toast = (page) => page.evaluate(() => {
  const element = document.getElementById("__nativeStateToast");
  return element && element.style.opacity === "1" ? element.textContent : "";
});

async function waitForToast(page, text) {
  await waitFor(async () => (await toast(page)) === text, { what: `the toast "${text}"` });
}

async function waitForScreen(page, fits, what) {
  return waitFor(async () => {
    const shown = await screen(page);
    return shown && fits(shown) && shown;
  }, { what });
}

test("tickets: list, conversation, refused and accepted replies, close and a new ticket, all drawn as text", async (t) => {
  const session = await startScreenSession({ hash: "#/account" });
  t.after(session.stop);
  const { page } = session;
  await page.waitForSelector('#__nativeSettingsGrid [data-native-settings-action="ticket"]');
  await page.click('#__nativeSettingsGrid [data-native-settings-action="ticket"]');

  const list = await waitForScreen(page, (shown) => shown.cards.length === 2, "the ticket list");
  assert.equal(list.title, "Tickets");
  assert.deepEqual(list.cards.map(({ id, subject, status }) => [id, subject, status]),
    [["12", "香港节点晚高峰速度慢", "Replied"], ["7", "如何在 Windows 上导入订阅？", "Closed"]]);
  for (const card of list.cards) assert.match(card.time, /^\d{4}-\d\d-\d\d \d\d:\d\d$/);

  // A second open ticket: the panel refuses with its own message.
  await page.click("[data-native-ticket-new]");
  await page.click("[data-native-ticket-submit]");
  await waitForToast(page, "Please enter subject and message");
  await page.fill("[data-native-ticket-subject]", "Another one");
  await page.fill("[data-native-ticket-message]", "More trouble");
  await page.click("[data-native-ticket-submit]");
  await waitForToast(page, "存在未关闭的工单");
  assert.equal(await page.evaluate(() => document.querySelector("[data-native-ticket-submit]").disabled), false);

  // The conversation comes from the ticket's own fetch; support's entries are marked.
  await page.click("[data-native-ticket-list]");
  await waitForScreen(page, (shown) => shown.cards.length === 2, "the list again");
  await page.click('[data-native-ticket-open="12"]');
  const detail = await waitForScreen(page, (shown) => shown.messages.length === 4, "the conversation");
  assert.equal(detail.title, "Ticket Detail");
  assert.deepEqual(detail.messages.map((message) => message.admin), [false, true, false, true]);
  assert.match(detail.messages[1].meta, /^Support · \d{4}-\d\d-\d\d \d\d:\d\d$/);
  assert.match(detail.messages[2].meta, /^Me · /);

  // A reply holding markup is sent and shown as text.
  await page.fill("[data-native-ticket-reply-text]", evil);
  await page.click("[data-native-ticket-reply]");
  await waitForToast(page, "Reply sent");
  await waitForScreen(page, (shown) => shown.title === "Tickets" && shown.cards.length === 2, "the list after the reply");
  await page.click('[data-native-ticket-open="12"]');
  const replied = await waitForScreen(page, (shown) => shown.messages.length === 5, "the conversation with the reply");
  assert.equal(replied.messages[4].text, evil);
  assert.equal(replied.markup, 0);

  // Support has not answered yet: the panel's refusal text is shown, in the
  // screen's language the call named (the panel's own English wording).
  await page.fill("[data-native-ticket-reply-text]", "anyone?");
  await page.click("[data-native-ticket-reply]");
  await waitForToast(page, "Please wait for the technical enginneer to reply");

  // Closing (the confirmation is accepted) returns to the list with the ticket closed.
  await page.click('[data-native-ticket-close="12"]');
  await waitForToast(page, "Ticket closed");
  const closed = await waitForScreen(page, (shown) => shown.cards.length === 2, "the list after closing");
  assert.equal(closed.cards[0].status, "Closed");

  // Now a new ticket is accepted; its subject holds markup and shows as text.
  await page.click("[data-native-ticket-new]");
  await page.fill("[data-native-ticket-subject]", evil);
  await page.fill("[data-native-ticket-message]", evil);
  await page.click("[data-native-ticket-submit]");
  await waitForToast(page, "Ticket submitted");
  const created = await waitForScreen(page, (shown) => shown.cards.length === 3, "the list with the new ticket");
  assert.equal(created.cards[0].subject, evil);
  // The user wrote last: waiting for support (reply_status 0).
  assert.equal(created.cards[0].status, "Open");
  assert.equal(created.markup, 0);
  assert.equal(await page.evaluate(() => window.__ran), undefined);

  await page.click("[data-native-ticket-back]");
  assert.equal(await screen(page), null);
});

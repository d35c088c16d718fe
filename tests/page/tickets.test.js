"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { loadScreen } = require("./screens_dom.js");
const { waitFor } = require("./page_dom.js");

const plain = (value) => JSON.parse(JSON.stringify(value));
const reference = (name) => fs.readFileSync(path.join(__dirname, "..", "fixtures", "panel", name), "utf8");
const imports = {
  "ticket_api.js": [
    "nativeTicketRequest", "nativeTicketStatusText", "nativeTicketList", "nativeTicketRecord", "nativeTicketMessages",
    "nativeTicketTimeText",
  ],
  "ticket_pages.js": ["nativeShowTicketSystem"],
};
const panel = "https://panel.test";

function ticketPage({ storage = {}, answers = {}, language = "en" } = {}) {
  return loadScreen({ imports, storage: { umi_locale: language, ...storage }, globals: { __LUMOX_API_BASE__: panel }, answers });
}

test("ticket status: the panel's reply_status whatever the conversation holds, else the generic table", () => {
  const page = ticketPage();
  const cases = [
    { raw: { status: 0, reply_status: 0 }, text: "Open" },
    { raw: { status: 0, reply_status: 1 }, text: "Replied" },
    { raw: { status: 1, reply_status: 1 }, text: "Closed" },
    { raw: { status: 1, reply_status: 0 }, text: "Closed" },
    { raw: { status: 0 }, text: "Open" },
    { raw: { status: "1" }, text: "Replied" },
    { raw: { status: 2 }, text: "Closed" },
    { raw: { status: "Closed by user" }, text: "Closed" },
    { raw: { status: "answered" }, text: "Replied" },
    { raw: { status: "pending" }, text: "Open" },
    { raw: { status: "" }, text: "Open" },
    { raw: {}, text: "Open" },
    { raw: { status: "on hold" }, text: "on hold" },
    { raw: { status: 0, reply_status: 1, message: [{ is_me: false }, { is_me: true }] }, text: "Replied" },
    { raw: { status: 0, reply_status: 0, message: [{ is_me: true }, { is_me: false }] }, text: "Open" },
    { raw: { status: 1, reply_status: 1, message: [{ is_me: false }] }, text: "Closed" },
  ];
  for (const { raw, text } of cases) assert.equal(page.imported.nativeTicketStatusText(raw), text, JSON.stringify(raw));
});

test("the panel's list and detail answers give tickets and a conversation in which is_me false is support", () => {
  const page = ticketPage();
  const { nativeTicketList, nativeTicketRecord, nativeTicketMessages } = page.imported;
  const list = nativeTicketList(JSON.parse(reference("ticket-fetch.json"))).map(nativeTicketRecord);
  assert.deepEqual(plain(list.map((ticket) => [ticket.id, ticket.subject, ticket.updatedAt])),
    [[12, "香港节点晚高峰速度慢", 1765866400], [7, "如何在 Windows 上导入订阅？", 1762090000]]);
  assert.deepEqual(plain(nativeTicketMessages(list[0])), [], "list items carry no conversation");

  const detail = nativeTicketRecord(JSON.parse(reference("ticket-detail.json")).data, 0);
  const messages = nativeTicketMessages(detail);
  assert.deepEqual(plain(messages.map((message) => message.admin)), [false, true, false, true]);
  assert.equal(messages[1].time, 1765800000);

  const shapes = [
    { answer: { data: [{ title: "A" }] }, subjects: ["A"] },
    { answer: { data: { data: [{ name: "B" }] } }, subjects: ["B"] },
    { answer: { result: { tickets: [{}] } }, subjects: ["Untitled ticket"] },
    { answer: [{ subject: "C" }], subjects: ["C"] },
    { answer: { data: { total: 0 } }, subjects: [] },
  ];
  for (const { answer, subjects } of shapes) assert.deepEqual(plain(nativeTicketList(answer).map(nativeTicketRecord).map((t) => t.subject)), subjects);

  const own = nativeTicketRecord({ id: 3, content: "printer on fire", replies: "none" }, 0);
  assert.deepEqual(plain(nativeTicketMessages(own).map((m) => [m.text, m.admin])), [["printer on fire", false]]);
  const flagged = nativeTicketRecord({ messages: [{ text: "hi", is_admin: "1" }, { content: "" }, { message: "me", isAdmin: false }] }, 0);
  assert.deepEqual(plain(nativeTicketMessages(flagged).map((m) => [m.text, m.admin])), [["hi", true], ["me", false]]);
});

test("Unix-second times show as local date and time; other texts stay", () => {
  const page = ticketPage();
  const expected = (ms) => {
    const d = new Date(ms);
    const two = (n) => String(n).padStart(2, "0");
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
  };
  assert.equal(page.imported.nativeTicketTimeText(1765866400), expected(1765866400000));
  assert.equal(page.imported.nativeTicketTimeText("1765866400"), expected(1765866400000));
  assert.equal(page.imported.nativeTicketTimeText(1765866400123), expected(1765866400123));
  assert.equal(page.imported.nativeTicketTimeText("2026-12-01 10:00"), "2026-12-01 10:00");
  assert.equal(page.imported.nativeTicketTimeText(""), "");
});

test("ticket calls retry over the stored credentials on 401/403 and report the panel's own refusals", async () => {
  const cases = [
    { what: "success", status: 200, body: reference("ticket-action-ok.json"), result: true },
    { what: "fail envelope under 400", status: 400, body: reference("ticket-save-fail.json"), error: "存在未关闭的工单" },
    { what: "fail envelope under 200", status: 200, body: '{"status":"fail","msg":"busy"}', error: "busy" },
    { what: "success false without a message", status: 200, body: '{"success":false}', error: "请求失败" },
    { what: "500 without a body", status: 500, body: "", error: "HTTP 500" },
    { what: "502 with a page", status: 502, body: "<html>bad gateway</html>", error: "HTTP 502" },
    { what: "422 validation", status: 422, body: '{"message":"The message field is required.","errors":{}}', error: "The message field is required." },
  ];
  for (const { what, status, body, result, error } of cases) {
    const page = ticketPage({ answers: { httpRequest: () => ({ status, body, headers: {} }) } });
    const call = page.imported.nativeTicketRequest("/api/v1/user/ticket/reply", { method: "POST", form: [["id", 12], ["ticket_id", 12], ["message", "a&b =ok"]] });
    if (error) await assert.rejects(call, (e) => e.message === error, what);
    else assert.equal((await call).data, result, what);
    const [sent] = page.calls("httpRequest");
    assert.deepEqual(sent.args[0].headers["Content-Type"], "application/x-www-form-urlencoded;charset=UTF-8");
    assert.equal(sent.args[0].body, "id=12&ticket_id=12&message=a%26b%20%3Dok");
    assert.equal(sent.args[0].url, panel + "/api/v1/user/ticket/reply");
  }

  const statuses = [403, 401, 403, 200];
  const page = ticketPage({
    storage: { authorization: "stale", token: "TOKEN", auth_data: " Bearer S " },
    answers: { httpRequest: () => ({ status: statuses.shift(), body: reference("ticket-fetch.json") }) },
  });
  page.window.__nativeVirtualFiles = { token: "TOKEN", auth_data: "Bearer S" };
  await page.imported.nativeTicketRequest("/api/v1/user/ticket/fetch");
  assert.deepEqual(page.calls("httpRequest").map((call) => call.args[0].headers.Authorization ?? null), ["stale", "TOKEN", "Bearer S", null]);
  assert.deepEqual(page.calls("httpRequest").map((call) => call.args[0].body), [null, null, null, null]);
});

test("panel texts are drawn as text: markup in a subject or a message runs nothing", async () => {
  const evil = '<img src=x onerror="window.__ran=1">';
  const detail = { status: "success", data: { id: 5, status: 0, reply_status: 1, subject: evil,
    message: [{ is_me: true, message: evil, created_at: 1765780000 }, { is_me: false, message: "<b>ok</b>", created_at: 1765800000 }] } };
  const page = ticketPage({ answers: {
    httpRequest: ([request]) => ({ status: 200, body: JSON.stringify(request.url.includes("?id=")
      ? detail : { status: "success", data: [{ ...detail.data, message: null }] }) }),
  } });
  const { document } = page.window;
  page.imported.nativeShowTicketSystem();
  const card = await waitFor(() => document.querySelector("[data-native-ticket-open]"), { what: "the ticket list" });
  assert.equal(card.querySelector(".nt-subject").textContent, evil);
  assert.equal(card.querySelector(".nt-badge").textContent, "Replied");
  card.click();
  const messages = await waitFor(() => {
    const found = document.querySelectorAll("#__nativeTicketPage .nt-message");
    return found.length === 2 && found;
  }, { what: "the conversation" });
  assert.equal(messages[0].firstChild.textContent, evil);
  assert.equal(messages[1].classList.contains("admin"), true);
  assert.match(messages[1].querySelector(".nt-meta").textContent, /^Support · \d{4}-\d\d-\d\d \d\d:\d\d$/);
  assert.equal(document.querySelectorAll("#__nativeTicketPage img, #__nativeTicketPage b").length, 0);
  assert.equal(page.window.__ran, undefined);
  assert.equal(page.calls("httpRequest")[1].args[0].url, panel + "/api/v1/user/ticket/fetch?id=5");
});

test("the list and the conversation show the same status for a ticket, in either order of its last entries", async () => {
  // The panel writes reply_status when either side writes; a conversation
  // whose last entry disagrees with it must not change the badge.
  for (const { replyStatus, lastIsMe, badge } of [
    { replyStatus: 0, lastIsMe: false, badge: "Open" },
    { replyStatus: 1, lastIsMe: true, badge: "Replied" },
  ]) {
    const ticket = { id: 9, status: 0, reply_status: replyStatus, subject: "Slow at night", created_at: 1765780000, updated_at: 1765800000 };
    const conversation = [{ is_me: !lastIsMe, message: "first", created_at: 1765780000 }, { is_me: lastIsMe, message: "last", created_at: 1765800000 }];
    const page = ticketPage({ answers: {
      httpRequest: ([request]) => ({ status: 200, body: JSON.stringify({ status: "success",
        data: request.url.includes("?id=") ? { ...ticket, message: conversation } : [{ ...ticket, message: null }] }) }),
    } });
    const { document } = page.window;
    page.imported.nativeShowTicketSystem();
    const card = await waitFor(() => document.querySelector("[data-native-ticket-open]"), { what: "the ticket list" });
    assert.equal(card.querySelector(".nt-badge").textContent, badge, `list, reply_status ${replyStatus}`);
    card.click();
    await waitFor(() => document.querySelectorAll("#__nativeTicketPage .nt-message").length === 2, { what: "the conversation" });
    assert.equal(document.querySelector("#__nativeTicketPage .nt-badge").textContent, badge, `detail, reply_status ${replyStatus}`);
  }
});

test("ticket calls name the screen's language, so the panel's refusals come in it", async () => {
  for (const [language, tag] of [["zh-CN", "zh-CN"], ["zh-TW", "zh-TW"], ["en-US", "en-US"], ["ja", "ja-JP"], ["ko-KR", "ko-KR"]]) {
    const page = ticketPage({ language, answers: { httpRequest: () => ({ status: 200, body: reference("ticket-fetch.json") }) } });
    await page.imported.nativeTicketRequest("/api/v1/user/ticket/fetch");
    await page.imported.nativeTicketRequest("/api/v1/user/ticket/close", { method: "POST", form: [["id", 1]] });
    assert.deepEqual(page.calls("httpRequest").map((call) => call.args[0].headers["content-language"]), [tag, tag], language);
  }
});

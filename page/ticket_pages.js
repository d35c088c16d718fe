// @ts-check
// The support-ticket screen drawn over the front-end: the list, a form for
// a new ticket, and a ticket's conversation with reply and close. Every text
// from the panel is set as text, never as markup.

import { nativeLog } from "./bridge_runtime.js";
import { nativeI18n } from "./localisation.js";
import { nativeElement, nativeElementFromTarget, nativeErrorMessage, nativeFontStack } from "./screen_dom.js";
import { showNativeToast } from "./status_toast.js";
import {
  nativeTicketList, nativeTicketMessages, nativeTicketPayload, nativeTicketRecord, nativeTicketRequest,
  nativeTicketStatusText, nativeTicketTimeText,
} from "./ticket_api.js";

export const nativeTicketStyle = `
#__nativeTicketPage{position:fixed;inset:0;z-index:2147482500;background:var(--lumox-background,#f5f6f8);color:var(--lumox-text,#1f2328);font-family:${nativeFontStack};display:flex;flex-direction:column}
#__nativeTicketPage *{box-sizing:border-box;letter-spacing:0}
#__nativeTicketPage input,#__nativeTicketPage select,#__nativeTicketPage textarea,#__nativeTicketPage button{font-family:inherit}
#__nativeTicketPage .nt-top{height:58px;flex:none;background:var(--lumox-surface,#fff);border-bottom:1px solid var(--lumox-border,#e7e9ee);display:grid;grid-template-columns:minmax(0,1fr) auto minmax(0,1fr);align-items:center;gap:10px;padding:0 14px}
#__nativeTicketPage .nt-title{font-size:18px;font-weight:700;text-align:center;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
#__nativeTicketPage .nt-back{justify-self:start;width:40px;height:40px;margin-left:-8px;border:0;border-radius:50%;background:transparent;color:var(--lumox-text-2,#1f2328);display:inline-flex;align-items:center;justify-content:center;padding:0;cursor:pointer}
#__nativeTicketPage .nt-back:active{background:var(--lumox-surface-2,#eef0f3)}
#__nativeTicketPage .nt-top .nt-primary{justify-self:end;max-width:100%;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
#__nativeTicketPage .nt-icon-btn{border:0;background:var(--lumox-surface-2,#eef0f3);color:var(--lumox-text,#1f2328);border-radius:18px;height:34px;min-width:48px;padding:0 12px;cursor:pointer}
#__nativeTicketPage .nt-primary{border:0;background:var(--lumox-accent,#252e3a);color:var(--lumox-on-accent,#fff);font-weight:700;border-radius:18px;height:34px;padding:0 14px;cursor:pointer}
#__nativeTicketPage .nt-primary:disabled{opacity:.6;cursor:default}
#__nativeTicketPage .nt-body{flex:1;overflow-y:auto;padding:12px;background:var(--lumox-background,#f5f6f8)}
#__nativeTicketPage .nt-card{display:block;background:var(--lumox-surface,#fff);border:1px solid var(--lumox-border,#e7e9ee);border-radius:8px;padding:12px;margin-bottom:10px;color:inherit;font-size:14px}
#__nativeTicketPage button.nt-card{width:100%;text-align:left;cursor:pointer}
#__nativeTicketPage .nt-row{display:flex;align-items:center;gap:8px}
#__nativeTicketPage .nt-subject{flex:1;min-width:0;font-size:16px;font-weight:700;line-height:1.3;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
#__nativeTicketPage .nt-meta{font-size:12px;color:var(--lumox-muted,#7a7f87);margin-top:6px}
#__nativeTicketPage .nt-badge{font-size:12px;border-radius:999px;background:var(--lumox-surface-2,#eef0f3);color:var(--lumox-text-2,#555);padding:4px 8px;white-space:nowrap}
#__nativeTicketPage .nt-empty{color:var(--lumox-muted,#7a7f87);text-align:center;padding:58px 16px;white-space:pre-wrap}
#__nativeTicketPage .nt-empty.nt-compact{padding:24px 8px}
#__nativeTicketPage .nt-input{display:block;width:100%;border:1px solid var(--lumox-border,#d8dce3);background:var(--lumox-surface,#fff);color:inherit;border-radius:8px;padding:10px 11px;margin:7px 0 10px;outline:none;font-size:14px}
#__nativeTicketPage textarea.nt-input{min-height:110px;resize:vertical;line-height:1.35}
#__nativeTicketPage .nt-message{border-radius:8px;padding:10px 12px;margin:8px 0;line-height:1.45;font-size:14px;background:var(--lumox-surface,#fff);border:1px solid var(--lumox-border,#e7e9ee);white-space:pre-wrap;overflow-wrap:anywhere}
#__nativeTicketPage .nt-message.admin{background:var(--lumox-accent-soft,#eef3ff);border-color:var(--lumox-accent-soft,#d7e2ff)}
#__nativeTicketPage .nt-actions{display:flex;gap:8px;margin-top:10px}
#__nativeTicketPage .nt-actions button{flex:1;min-width:0;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
#__nativeTicketPage .nt-submit{width:100%;height:40px;border-radius:20px}
`;

// The back chevron, drawn as the front-end draws its own (24-unit grid, the
// current text colour).
export const nativeBackChevronMarkup = '<svg viewBox="0 0 24 24" width="22" height="22" fill="none" stroke="currentColor" ' +
  'stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M15 6l-6 6 6 6"/></svg>';

// A new ticket screen with its top bar; returns the body to fill.
export function nativeTicketScreen(titleKey, back, primary) {
  const old = document.getElementById("__nativeTicketPage");
  if (old) old.remove();
  const screen = nativeElement("div", { attributes: { id: "__nativeTicketPage" } });
  screen.appendChild(nativeElement("style", { text: nativeTicketStyle }));
  const top = nativeElement("div", { className: "nt-top" });
  const backButton = nativeElement("button", {
    className: "nt-back", attributes: { type: "button", [back]: "1", "aria-label": nativeI18n("back"), title: nativeI18n("back") },
  });
  backButton.innerHTML = nativeBackChevronMarkup; // a fixed drawing, no outside text
  top.appendChild(backButton);
  top.appendChild(nativeElement("div", { className: "nt-title", text: nativeI18n(titleKey) }));
  if (primary) top.appendChild(nativeElement("button", { className: "nt-primary", attributes: { type: "button", [primary.attribute]: "1" }, text: nativeI18n(primary.key) }));
  const body = nativeElement("div", { className: "nt-body" });
  screen.append(top, body);
  (document.body || document.documentElement).appendChild(screen);
  return body;
}

export function nativeTicketEmpty(text, compact) {
  return nativeElement("div", { className: "nt-empty" + (compact ? " nt-compact" : ""), text });
}

export function showNativeTicketLoading() {
  nativeTicketScreen("ticket", "data-native-ticket-back").appendChild(nativeTicketEmpty(nativeI18n("loading")));
}

export function showNativeTicketError(message) {
  const body = nativeTicketScreen("ticket", "data-native-ticket-back", { attribute: "data-native-ticket-refresh", key: "refresh" });
  body.appendChild(nativeTicketEmpty(message || nativeI18n("loadFailed")));
}

export function nativeTicketHeading(ticket) {
  const row = nativeElement("div", { className: "nt-row" });
  row.appendChild(nativeElement("span", { className: "nt-subject", text: ticket.subject }));
  row.appendChild(nativeElement("span", { className: "nt-badge", text: nativeTicketStatusText(ticket.raw) }));
  const parts = [row];
  const time = nativeTicketTimeText(ticket.updatedAt);
  if (time) parts.push(nativeElement("div", { className: "nt-meta", text: time }));
  return parts;
}

export function showNativeTicketList(tickets) {
  const body = nativeTicketScreen("ticket", "data-native-ticket-back", { attribute: "data-native-ticket-new", key: "newTicket" });
  if (tickets.length === 0) {
    body.appendChild(nativeTicketEmpty(nativeI18n("emptyTickets")));
    return;
  }
  for (const ticket of tickets) {
    const card = nativeElement("button", { className: "nt-card", attributes: { type: "button", "data-native-ticket-open": ticket.id } });
    card.append(...nativeTicketHeading(ticket));
    body.appendChild(card);
  }
}

export function showNativeTicketNew() {
  const body = nativeTicketScreen("createTicket", "data-native-ticket-list");
  const card = nativeElement("div", { className: "nt-card" });
  const subject = nativeElement("input", { className: "nt-input", attributes: { type: "text", "data-native-ticket-subject": "1", placeholder: nativeI18n("subjectPlaceholder") } });
  const level = nativeElement("select", { className: "nt-input", attributes: { "data-native-ticket-level": "1" } });
  ["normal", "important", "urgent"].forEach((key, value) => level.appendChild(nativeElement("option", { attributes: { value }, text: nativeI18n(key) })));
  const message = nativeElement("textarea", { className: "nt-input", attributes: { "data-native-ticket-message": "1", placeholder: nativeI18n("messagePlaceholder") } });
  const submit = nativeElement("button", { className: "nt-primary nt-submit", attributes: { type: "button", "data-native-ticket-submit": "1" }, text: nativeI18n("submitTicket") });
  card.append(subject, level, message, submit);
  body.appendChild(card);
}

export function showNativeTicketDetail(ticket) {
  window.__nativeTicketCurrent = ticket;
  const body = nativeTicketScreen("ticketDetail", "data-native-ticket-list");
  const head = nativeElement("div", { className: "nt-card" });
  head.append(...nativeTicketHeading(ticket));
  body.appendChild(head);
  const messages = nativeTicketMessages(ticket);
  if (messages.length === 0) body.appendChild(nativeTicketEmpty(nativeI18n("noReplies"), true));
  for (const message of messages) {
    const entry = nativeElement("div", { className: "nt-message" + (message.admin ? " admin" : "") });
    entry.appendChild(nativeElement("div", { text: message.text }));
    const time = nativeTicketTimeText(message.time);
    entry.appendChild(nativeElement("div", { className: "nt-meta", text: nativeI18n(message.admin ? "admin" : "me") + (time ? " · " + time : "") }));
    body.appendChild(entry);
  }
  const reply = nativeElement("div", { className: "nt-card" });
  reply.appendChild(nativeElement("textarea", { className: "nt-input", attributes: { "data-native-ticket-reply-text": "1", placeholder: nativeI18n("replyPlaceholder") } }));
  const actions = nativeElement("div", { className: "nt-actions" });
  actions.appendChild(nativeElement("button", { className: "nt-primary", attributes: { type: "button", "data-native-ticket-reply": ticket.id }, text: nativeI18n("sendReply") }));
  actions.appendChild(nativeElement("button", { className: "nt-icon-btn", attributes: { type: "button", "data-native-ticket-close": ticket.id }, text: nativeI18n("closeTicket") }));
  reply.appendChild(actions);
  body.appendChild(reply);
}

export async function loadNativeTicketList() {
  showNativeTicketLoading();
  try {
    const tickets = nativeTicketList(await nativeTicketRequest("/api/v1/user/ticket/fetch")).map(nativeTicketRecord);
    window.__nativeTicketItems = tickets;
    showNativeTicketList(tickets);
  } catch (error) {
    const message = nativeErrorMessage(error);
    nativeLog("native.ticket.fetch.error: " + message);
    showNativeTicketError(message);
  }
}

// Opens a listed ticket: its conversation comes from the ticket's own fetch;
// the list item's fields stand in when that fails.
export async function openNativeTicket(id) {
  const items = Array.isArray(window.__nativeTicketItems) ? window.__nativeTicketItems : [];
  const listed = items.find((ticket) => String(ticket.id) === String(id));
  if (!listed) return;
  showNativeTicketLoading();
  try {
    const payload = nativeTicketPayload(await nativeTicketRequest("/api/v1/user/ticket/fetch?id=" + encodeURIComponent(String(listed.id))));
    const detail = payload && typeof payload === "object" && !Array.isArray(payload)
      ? nativeTicketRecord({ ...listed.raw, ...payload }, listed.id) : listed;
    showNativeTicketDetail(detail);
  } catch (error) {
    const message = nativeErrorMessage(error);
    nativeLog("native.ticket.detail.error: " + message);
    showNativeTicketDetail(listed);
    showNativeToast(message || nativeI18n("loadFailed"));
  }
}

// Runs a ticket action from a button: busy label, call, toast, and back to
// the list on success.
export async function runNativeTicketAction(button, busyKey, request, doneKey, failedKey) {
  const label = button.textContent;
  button.disabled = true;
  if (busyKey) button.textContent = nativeI18n(busyKey);
  try {
    await request();
    showNativeToast(nativeI18n(doneKey));
    loadNativeTicketList();
  } catch (error) {
    showNativeToast(nativeErrorMessage(error) || nativeI18n(failedKey));
    button.disabled = false;
    button.textContent = label;
  }
}

export function submitNativeTicket(screen, button) {
  const subject = screen.querySelector("[data-native-ticket-subject]").value.trim();
  const message = screen.querySelector("[data-native-ticket-message]").value.trim();
  const level = screen.querySelector("[data-native-ticket-level]").value || "0";
  if (!subject || !message) {
    showNativeToast(nativeI18n("fillSubjectMessage"));
    return;
  }
  runNativeTicketAction(button, "submitting", () => nativeTicketRequest("/api/v1/user/ticket/save",
    { method: "POST", form: [["subject", subject], ["message", message], ["level", level]] }), "ticketSubmitted", "submitFailed");
}

export function replyNativeTicket(screen, button) {
  const id = button.getAttribute("data-native-ticket-reply");
  const message = screen.querySelector("[data-native-ticket-reply-text]").value.trim();
  if (!message) {
    showNativeToast(nativeI18n("inputReply"));
    return;
  }
  runNativeTicketAction(button, "sending", () => nativeTicketRequest("/api/v1/user/ticket/reply",
    { method: "POST", form: [["id", id], ["ticket_id", id], ["message", message]] }), "replySent", "sendFailed");
}

export function closeNativeTicket(button) {
  if (!window.confirm(nativeI18n("closeConfirm"))) return;
  const id = button.getAttribute("data-native-ticket-close");
  runNativeTicketAction(button, "", () => nativeTicketRequest("/api/v1/user/ticket/close",
    { method: "POST", form: [["id", id], ["ticket_id", id]] }), "ticketClosed", "closeFailed");
}

export function onNativeTicketClick(event) {
  const screen = document.getElementById("__nativeTicketPage");
  const target = nativeElementFromTarget(event.target);
  if (!screen || !target || !screen.contains(target)) return;
  const hit = (attribute) => target.closest("[" + attribute + "]");
  let button;
  if (hit("data-native-ticket-back")) screen.remove();
  else if (hit("data-native-ticket-list") || hit("data-native-ticket-refresh")) loadNativeTicketList();
  else if (hit("data-native-ticket-new")) showNativeTicketNew();
  else if ((button = hit("data-native-ticket-open"))) openNativeTicket(button.getAttribute("data-native-ticket-open"));
  else if ((button = hit("data-native-ticket-submit"))) submitNativeTicket(screen, button);
  else if ((button = hit("data-native-ticket-reply"))) replyNativeTicket(screen, button);
  else if ((button = hit("data-native-ticket-close"))) closeNativeTicket(button);
}

export function nativeShowTicketSystem() {
  try {
    nativeLog("native.ticket.open");
    loadNativeTicketList();
    if (!window.__nativeTicketClickInstalled) {
      window.__nativeTicketClickInstalled = true;
      document.addEventListener("click", onNativeTicketClick, true);
    }
    return true;
  } catch (error) {
    nativeLog("native.ticket.open.error: " + nativeErrorMessage(error));
    return false;
  }
}

// @ts-check
// The panel's user ticket API through the native relay, with a retry over
// the stored login credentials, and the shaping of its answers.

import { callNative, nativeLog } from "./bridge_runtime.js";
import { nativeI18n, nativeLocaleCode } from "./localisation.js";
import { apiBase } from "./api_base.js";

export const nativeTicketFormType = "application/x-www-form-urlencoded;charset=UTF-8";

// Stored credentials, distinct and trimmed, then none at all as the last try.
export function nativeTicketCredentials() {
  const values = [];
  for (const key of ["authorization", "token", "auth_data"]) {
    try {
      values.push(window.localStorage.getItem(key));
    } catch {
      // Unreadable storage adds nothing.
    }
  }
  const files = window.__nativeVirtualFiles || { auth_data: undefined, token: undefined };
  values.push(files.token, files.auth_data);
  const credentials = [];
  for (const value of values) {
    const text = String(value == null ? "" : value).trim();
    if (text && !credentials.includes(text)) credentials.push(text);
  }
  credentials.push("");
  return credentials;
}

export function nativeTicketForm(pairs) {
  return pairs.map(([key, value]) => encodeURIComponent(key) + "=" + encodeURIComponent(value == null ? "" : String(value))).join("&");
}

export function nativeTicketUrl(path) {
  return /^https?:\/\//i.test(path) ? path : apiBase() + path;
}

export function nativeParseJson(text) {
  if (text == null || text === "") return {};
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

// The panel's own message of a refusal, when its answer carries one.
export function nativeAnswerMessage(answer) {
  if (!answer || typeof answer !== "object") return "";
  const message = answer.message || answer.msg;
  return typeof message === "string" ? message : "";
}

// The panel words its messages in the language the content-language header
// names (Xboard app/Http/Middleware/Language.php), Chinese without it.
export const nativeTicketLanguageTags = { zh: "zh-CN", zhHant: "zh-TW", en: "en-US", ja: "ja-JP", ko: "ko-KR" };

// options: { method, form: [[key, value], ...] }.
export async function nativeTicketRequest(path, options = {}) {
  const method = options.method || "GET";
  const url = nativeTicketUrl(path);
  const body = options.form ? nativeTicketForm(options.form) : null;
  const credentials = nativeTicketCredentials();
  for (let attempt = 0; ; attempt += 1) {
    const credential = credentials[Math.min(attempt, credentials.length - 1)];
    const headers = { "content-language": nativeTicketLanguageTags[nativeLocaleCode()] || "zh-CN" };
    if (options.form) headers["Content-Type"] = nativeTicketFormType;
    if (credential) {
      headers.authorization = credential;
      headers.Authorization = credential;
    }
    nativeLog("native.ticket.api: " + method + " " + url + " auth=" + (credential ? "yes" : "no"));
    const response = await callNative("httpRequest", [{ method, url, headers, body }]);
    const status = Number(response && response.status) || 0;
    if ((status === 401 || status === 403) && attempt < credentials.length - 1) continue;
    const answer = nativeParseJson(response && response.body);
    if (status < 200 || status > 299) throw new Error(nativeAnswerMessage(answer) || "HTTP " + status);
    if (answer && typeof answer === "object" && (answer.status === "fail" || answer.status === false || answer.success === false)) {
      throw new Error(nativeAnswerMessage(answer) || "请求失败");
    }
    return answer && typeof answer === "object" ? answer : {};
  }
}

export function nativeFirstDefined(object, fields, fallback) {
  for (const field of fields) {
    const value = object[field];
    if (value !== undefined && value !== null && value !== "") return value;
  }
  return fallback;
}

export function nativeTicketPayload(answer) {
  if (!answer || typeof answer !== "object") return answer;
  if (answer.data !== undefined) return answer.data;
  if (answer.result !== undefined) return answer.result;
  return answer;
}

export function nativeTicketList(answer) {
  const payload = nativeTicketPayload(answer);
  if (Array.isArray(payload)) return payload;
  if (payload && typeof payload === "object") {
    for (const field of ["data", "tickets", "list"]) if (Array.isArray(payload[field])) return payload[field];
  }
  return [];
}

export function nativeTicketRecord(item, index) {
  const raw = item && typeof item === "object" ? item : {};
  const message = nativeFirstDefined(raw, ["message", "content", "content_text"], "");
  return {
    raw,
    id: nativeFirstDefined(raw, ["id", "ticket_id", "ticketId", "uuid"], index),
    subject: String(nativeFirstDefined(raw, ["subject", "title", "name"], nativeI18n("unnamedTicket"))),
    message: typeof message === "string" ? message : "",
    level: nativeFirstDefined(raw, ["level", "priority"], ""),
    status: raw.status,
    updatedAt: nativeFirstDefined(raw, ["updated_at", "updatedAt", "created_at", "createdAt"], ""),
  };
}

// The ticket's status key: with the panel's reply_status, status 0 is open
// and 1 closed, and an open ticket is waiting (reply_status 0, the user wrote
// last) or replied (1, support wrote last) (Xboard app/Services/
// TicketService.php reply, app/Models/Ticket.php); otherwise the generic
// table.
export function nativeTicketStatusKey(raw) {
  const status = raw && raw.status;
  const text = String(status == null ? "" : status).trim();
  if (raw && raw.reply_status !== undefined && raw.reply_status !== null && (text === "0" || text === "1")) {
    if (text === "1") return "statusClosed";
    return String(raw.reply_status) === "1" ? "statusReplied" : "statusOpen";
  }
  if (text === "0") return "statusOpen";
  if (text === "1") return "statusReplied";
  if (text === "2") return "statusClosed";
  const lower = text.toLowerCase();
  if (lower.includes("close")) return "statusClosed";
  if (lower.includes("reply") || lower.includes("answered")) return "statusReplied";
  if (lower.includes("open") || lower.includes("pending") || lower.includes("processing")) return "statusOpen";
  return text ? "" : "statusOpen";
}

// The list and the ticket's own answer carry the same reply_status, so the
// list and the conversation always show the same status.
export function nativeTicketStatusText(raw) {
  const key = nativeTicketStatusKey(raw);
  return key ? nativeI18n(key) : String(raw.status).trim();
}

export function nativeTwoDigits(value) {
  return String(value).padStart(2, "0");
}

// A time as the panel sends it: Unix seconds (or milliseconds) as a local
// date and time; any other text unchanged.
export function nativeTicketTimeText(value) {
  if (value === undefined || value === null || value === "") return "";
  const text = String(value).trim();
  if (!/^\d+(\.\d+)?$/.test(text)) return text;
  const number = Number(text);
  const date = new Date(number < 1e11 ? number * 1000 : number);
  if (Number.isNaN(date.getTime())) return text;
  return date.getFullYear() + "-" + nativeTwoDigits(date.getMonth() + 1) + "-" + nativeTwoDigits(date.getDate()) + " " +
    nativeTwoDigits(date.getHours()) + ":" + nativeTwoDigits(date.getMinutes());
}

export function nativeTicketMessageIsAdmin(entry) {
  if (entry.is_admin === true || entry.is_admin === 1 || entry.is_admin === "1" || entry.isAdmin === true) return true;
  // The panel marks the user's own entries with is_me; the others are support's.
  return entry.is_me === false || entry.is_me === 0 || entry.is_me === "0";
}

export function nativeTicketMessages(ticket) {
  const raw = ticket.raw || {};
  let list = [];
  for (const field of ["messages", "message_list", "reply", "replies", "children", "message"]) {
    if (Array.isArray(raw[field]) && raw[field].length > 0) {
      list = raw[field];
      break;
    }
  }
  if (list.length === 0) {
    const own = ticket.message || (typeof raw.message === "string" ? raw.message : "") || (typeof raw.content === "string" ? raw.content : "");
    if (own) list = [{ message: own }];
  }
  return list
    .filter((entry) => entry && typeof entry === "object")
    .map((entry) => ({
      text: String(nativeFirstDefined(entry, ["message", "content", "text"], "")),
      admin: nativeTicketMessageIsAdmin(entry),
      time: nativeFirstDefined(entry, ["created_at", "createdAt", "updated_at", "updatedAt"], ""),
    }))
    .filter((entry) => entry.text !== "");
}

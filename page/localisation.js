// @ts-check
// The front-end's language, the page script's texts in it, and the matching of
// the front-end's visible labels against the alias table.

import { nativeLabelAliasTable, nativeModeLabelTexts, nativeTextTable } from "./localisation_tables.js";

// A determined language is reused this long; resetNativeLocaleCache() forces
// a new determination (language keys written, pages switched, DOM changes).
export const nativeLocaleCacheMs = 1200;

export const nativeLocaleRules = [
  { code: "zhHant", contains: ["zh-tw", "zh_hk", "zh-hk", "zh_tw", "hant", "traditional", "繁體", "繁体"], starts: [] },
  { code: "en", contains: ["english"], starts: ["en"] },
  { code: "ja", contains: ["japan", "日本", "日本語"], starts: ["ja", "jp"] },
  { code: "ko", contains: ["korea", "한국", "한국어"], starts: ["ko", "kr"] },
  { code: "zh", contains: ["cn", "chinese", "简体", "簡體"], starts: ["zh"] },
];

// What the front-end's own screens show in each language, for a page that
// gives no language hint: tested in this order on the body's compact text.
export const nativeBodyLanguageHints = [
  { code: "en", pattern: /MyAccount|MyOrders|RuleMode|GlobalMode|Launchatstartup|Startatlogin|Tickets/i },
  { code: "zhHant", texts: ["我的帳號", "開機啟動", "規則模式"] },
  { code: "ja", texts: ["マイアカウント", "ログイン時に起動", "ルールモード", "チケット"] },
  { code: "ko", texts: ["내계정", "로그인시시작", "규칙모드", "티켓"] },
];

export function nativeCompactText(value) {
  return String(value || "").replace(/\s+/g, "");
}

export function resetNativeLocaleCache() {
  window.__nativeLocaleCacheAt = 0;
}

// The language code a candidate names, or "" when it names none.
export function nativeLocaleFromCandidate(candidate) {
  const text = String(candidate).toLowerCase();
  for (const rule of nativeLocaleRules) {
    if (rule.contains.some((part) => text.includes(part)) || rule.starts.some((start) => text.startsWith(start))) {
      return rule.code;
    }
  }
  return "";
}

export function nativeLocaleCandidates() {
  const candidates = [window.__nativeLanguage, window.__LUMOX_LANG__];
  for (const key of ["umi_locale", "locale", "lang", "language"]) {
    let stored = null;
    try {
      stored = window.localStorage.getItem(key);
    } catch {
      // Storage may be unavailable (opaque origins); the key gives no hint.
    }
    candidates.push(stored);
  }
  const root = document.documentElement;
  candidates.push(root ? root.getAttribute("lang") : "");
  candidates.push(window.navigator ? window.navigator.language : "");
  return candidates;
}

export function nativeLocaleFromBody() {
  const body = document.body;
  if (!body) return "";
  const text = nativeCompactText(body.innerText !== undefined ? body.innerText : body.textContent);
  for (const hint of nativeBodyLanguageHints) {
    if (hint.pattern ? hint.pattern.test(text) : hint.texts.some((part) => text.includes(part))) return hint.code;
  }
  return "";
}

export function determineNativeLocale() {
  try {
    for (const candidate of nativeLocaleCandidates()) {
      if (!candidate) continue;
      const code = nativeLocaleFromCandidate(candidate);
      if (code) return code;
    }
    return nativeLocaleFromBody() || "zh";
  } catch {
    return "zh";
  }
}

export function nativeLocaleCode() {
  const now = Date.now();
  const cachedAt = Number(window.__nativeLocaleCacheAt) || 0;
  if (window.__nativeLocaleCache && cachedAt && now - cachedAt < nativeLocaleCacheMs) {
    return window.__nativeLocaleCache;
  }
  const code = determineNativeLocale();
  window.__nativeLocaleCache = code;
  window.__nativeLocaleCacheAt = now;
  return code;
}

export function nativeI18n(key) {
  const texts = Object.hasOwn(nativeTextTable, key) ? nativeTextTable[key] : null;
  if (!texts) return key;
  return texts[nativeLocaleCode()] || texts.en || texts.zh || key;
}

export function isNativeLabelKey(key) {
  return typeof key === "string" && Object.hasOwn(nativeLabelAliasTable, key);
}

export function nativeLabelAliases(key) {
  return isNativeLabelKey(key) ? nativeLabelAliasTable[key].slice() : [key];
}

export function nativeAliasesForLabel(label) {
  for (const aliases of Object.values(nativeLabelAliasTable)) {
    if (aliases.includes(label)) return aliases.slice();
  }
  return [label];
}

// A key stands for its aliases; a label that is not a key stands for the
// aliases of the key it belongs to, so "Start at Login" matches "开机启动".
export function nativeAliasListFor(keyOrLabel) {
  return isNativeLabelKey(keyOrLabel) ? nativeLabelAliases(keyOrLabel) : nativeAliasesForLabel(keyOrLabel);
}

export function nativeComparableText(value) {
  return nativeCompactText(value).toLowerCase();
}

export function nativeTextEqualsAlias(text, keyOrLabel) {
  const value = nativeComparableText(text);
  return nativeAliasListFor(keyOrLabel).some((alias) => nativeComparableText(alias) === value);
}

export function nativeTextHasAlias(text, keyOrLabel) {
  const value = nativeComparableText(text);
  return nativeAliasListFor(keyOrLabel).some((alias) => {
    const compact = nativeComparableText(alias);
    return compact !== "" && value.includes(compact);
  });
}

export function nativeModeLabelKey(mode) {
  if (mode === "global") return "globalMode";
  if (mode === "direct") return "directMode";
  return "ruleMode";
}

// A new pattern object each call: callers use it with the global flag, whose
// lastIndex must not leak between them. Any run of white space, or none, may
// stand between the words of a two-word label.
export function nativeModeLabelRegex() {
  const alternatives = nativeModeLabelTexts.map((label) => label.split(" ").join("\\s*"));
  return new RegExp(alternatives.join("|"), "gi");
}

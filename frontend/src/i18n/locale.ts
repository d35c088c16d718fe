// The interface language: chosen by the user, kept in local storage under
// "umi_locale" (a language tag such as "zh-CN"), and mirrored on <html lang>.
import { signal } from '../state/signal';
import { languages, strings, type Language, type TextKey } from './strings';

const STORAGE_KEY = 'umi_locale';

export function languageFromTag(tag: string | null | undefined): Language | null {
  const value = (tag || '').trim().toLowerCase();
  if (!value) return null;
  if (/^zh[-_](tw|hk|mo)|hant/.test(value)) return 'zhHant';
  if (value.startsWith('zh')) return 'zh';
  if (value.startsWith('en')) return 'en';
  if (value.startsWith('ja')) return 'ja';
  if (value.startsWith('ko')) return 'ko';
  return null;
}

function initialLanguage(): Language {
  try {
    const stored = languageFromTag(localStorage.getItem(STORAGE_KEY));
    if (stored) return stored;
  } catch {
    // Storage can be unavailable in a locked-down web view; fall through.
  }
  for (const tag of navigator.languages || [navigator.language]) {
    const guessed = languageFromTag(tag);
    if (guessed) return guessed;
  }
  return 'zh';
}

export const language = signal<Language>(initialLanguage());

export function tagOf(code: Language): string {
  return languages.find((entry) => entry.code === code)?.tag ?? 'zh-CN';
}

export function applyDocumentLanguage(): void {
  document.documentElement.lang = tagOf(language.value);
}

export function setLanguage(code: Language): void {
  try {
    localStorage.setItem(STORAGE_KEY, tagOf(code));
  } catch {
    // The choice still applies to this session.
  }
  language.value = code;
  applyDocumentLanguage();
}

// The text of `key` in the current language, with {name} placeholders filled.
export function t(key: TextKey, values?: Record<string, string | number>): string {
  let text: string = strings[key][language.value];
  if (values) for (const [name, value] of Object.entries(values)) text = text.split(`{${name}}`).join(String(value));
  return text;
}

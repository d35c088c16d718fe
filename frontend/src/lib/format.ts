import { language, tagOf } from '../i18n/locale';

export function formatBytes(bytes: number): string {
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let value = Math.max(0, Number(bytes) || 0);
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const digits = unit === 0 || value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(digits)} ${units[unit]}`;
}

export function formatDate(unixSeconds: number | null | undefined): string {
  if (!unixSeconds) return '';
  return new Intl.DateTimeFormat(tagOf(language.value), { year: 'numeric', month: '2-digit', day: '2-digit' }).format(
    new Date(unixSeconds * 1000),
  );
}

export function formatDateTime(unixSeconds: number | null | undefined): string {
  if (!unixSeconds) return '';
  return new Intl.DateTimeFormat(tagOf(language.value), {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
  }).format(new Date(unixSeconds * 1000));
}

// Whole days from now until `unixSeconds`, never below zero.
export function daysUntil(unixSeconds: number): number {
  return Math.max(0, Math.ceil((unixSeconds * 1000 - Date.now()) / 86400000));
}

// Amounts in the panel's smallest unit (cents) as a price text.
export function formatCents(cents: number): string {
  return `¥${(Math.round(Number(cents) || 0) / 100).toFixed(2)}`;
}

export function formatPrice(yuan: number): string {
  const value = Number(yuan) || 0;
  return `¥${Number.isInteger(value) ? value : value.toFixed(2)}`;
}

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

// A speed in bytes per second, in the largest unit that keeps it at 1 or
// more: B/s, KB/s, MB/s (GB/s beyond).
export function formatSpeed(bytesPerSecond: number): string {
  return `${formatBytes(Math.min(bytesPerSecond, 1024 ** 4 - 1))}/s`;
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

// Amounts come from the panel in cents of its currency, shown with the
// panel's own currency symbol: two decimals for a sum of money, whole units
// for a round price.
export function formatCents(cents: number | null | undefined, symbol: string): string {
  return `${symbol}${(Math.round(Number(cents) || 0) / 100).toFixed(2)}`;
}

export function formatPrice(cents: number, symbol: string): string {
  const units = (Number(cents) || 0) / 100;
  return `${symbol}${Number.isInteger(units) ? units : units.toFixed(2)}`;
}

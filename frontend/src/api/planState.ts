// What the subscription's dates mean (Xboard app/Services/UserService.php
// isAvailable): `expired_at` null never expires, 0 or a past time is not
// usable; the days to the next traffic reset come from `next_reset_at`, or
// from `reset_day` (already a number of days) where that is unset.
import type { Subscription } from './api';
import { signal } from '../state/signal';

export type Expiry = { kind: 'never' } | { kind: 'expired' } | { kind: 'until'; at: number };

export function expiryOf(expiredAt: number | null | undefined, nowMs = Date.now()): Expiry {
  if (expiredAt === null || expiredAt === undefined) return { kind: 'never' };
  const at = Number(expiredAt);
  if (!Number.isFinite(at) || at * 1000 <= nowMs) return { kind: 'expired' };
  return { kind: 'until', at };
}

export function resetDaysOf(subscription: Pick<Subscription, 'next_reset_at' | 'reset_day'>, nowMs = Date.now()): number | null {
  const next = Number(subscription.next_reset_at);
  if (subscription.next_reset_at && Number.isFinite(next)) return Math.max(0, Math.ceil((next * 1000 - nowMs) / 86400000));
  if (typeof subscription.reset_day === 'number' && Number.isFinite(subscription.reset_day)) return Math.max(0, subscription.reset_day);
  return null;
}

// Why the service stops for this account: no plan, or a plan past its end.
export function planProblem(subscription: Subscription | undefined, nowMs = Date.now()): 'noPlan' | 'expired' | null {
  if (!subscription) return null;
  if (!subscription.plan_id) return 'noPlan';
  return expiryOf(subscription.expired_at, nowMs).kind === 'expired' ? 'expired' : null;
}

// Set when the provider refused the last subscription download (an unusable
// account is answered 403), cleared by the next download that works.
export const subscriptionRefused = signal(false);

export function isRefusal(error: unknown): boolean {
  const message = error instanceof Error ? error.message : String(error ?? '');
  return /\bHTTP 403\b/.test(message);
}

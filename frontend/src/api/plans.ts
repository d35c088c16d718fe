import type { TextKey } from '../i18n/strings';
import type { Plan } from './api';

type PriceMember = Extract<keyof Plan, `${string}_price`>;

// Billing periods: the order's period name (OrderResource gives the price
// member's name), the plan's price member, and the months each covers
// (0: not a recurring period).
const periods: { names: string[]; member: PriceMember; key: TextKey; months: number }[] = [
  { names: ['month_price', 'monthly'], member: 'month_price', key: 'monthly', months: 1 },
  { names: ['quarter_price', 'quarterly'], member: 'quarter_price', key: 'quarterly', months: 3 },
  { names: ['half_year_price', 'half_yearly'], member: 'half_year_price', key: 'halfYearly', months: 6 },
  { names: ['year_price', 'yearly'], member: 'year_price', key: 'yearly', months: 12 },
  { names: ['two_year_price', 'two_yearly'], member: 'two_year_price', key: 'twoYearly', months: 24 },
  { names: ['three_year_price', 'three_yearly'], member: 'three_year_price', key: 'threeYearly', months: 36 },
  { names: ['onetime_price', 'onetime'], member: 'onetime_price', key: 'onetime', months: 0 },
  { names: ['reset_price', 'reset_traffic'], member: 'reset_price', key: 'resetTraffic', months: 0 },
];

export function periodKey(name: string | null | undefined): TextKey | null {
  return periods.find((period) => period.names.includes(name || ''))?.key ?? null;
}

export interface PlanPrice {
  key: TextKey;
  months: number;
  cents: number;
}

// The periods a plan is sold for, with their prices in cents (PlanResource
// sends null for a period that is not sold). The traffic reset is not a
// period of its own and is left out.
export function planPrices(plan: Plan): PlanPrice[] {
  const result: PlanPrice[] = [];
  for (const period of periods) {
    if (period.key === 'resetTraffic') continue;
    const cents = plan[period.member];
    if (typeof cents === 'number' && Number.isFinite(cents)) result.push({ key: period.key, months: period.months, cents });
  }
  return result;
}

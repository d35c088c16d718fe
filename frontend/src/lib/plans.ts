import type { TextKey } from '../i18n/strings';
import type { Plan } from './api';

// Billing periods as the panel names them, newer and older spellings alike,
// with the number of months each covers (0: not a recurring period).
const periods: { names: string[]; key: TextKey; months: number }[] = [
  { names: ['monthly', 'month_price'], key: 'monthly', months: 1 },
  { names: ['quarterly', 'quarter_price'], key: 'quarterly', months: 3 },
  { names: ['half_yearly', 'half_year_price'], key: 'halfYearly', months: 6 },
  { names: ['yearly', 'year_price'], key: 'yearly', months: 12 },
  { names: ['two_yearly', 'two_year_price'], key: 'twoYearly', months: 24 },
  { names: ['three_yearly', 'three_year_price'], key: 'threeYearly', months: 36 },
  { names: ['onetime', 'onetime_price'], key: 'onetime', months: 0 },
  { names: ['reset_traffic', 'reset_price'], key: 'resetTraffic', months: 0 },
];

export function periodKey(name: string | null | undefined): TextKey | null {
  return periods.find((period) => period.names.includes(name || ''))?.key ?? null;
}

export interface PlanPrice {
  key: TextKey;
  months: number;
  yuan: number;
}

// A plan's prices in yuan: from its `prices` map, or from the older
// per-period members, which hold cents. The traffic reset is left out.
export function planPrices(plan: Plan): PlanPrice[] {
  const result: PlanPrice[] = [];
  for (const period of periods) {
    if (period.key === 'resetTraffic') continue;
    const [modern, legacy] = period.names;
    const fromMap = plan.prices?.[modern];
    const fromLegacy = plan[legacy];
    if (typeof fromMap === 'number') result.push({ key: period.key, months: period.months, yuan: fromMap });
    else if (typeof fromLegacy === 'number') result.push({ key: period.key, months: period.months, yuan: fromLegacy / 100 });
  }
  return result;
}

import { Empty, Failure, Loading } from '../components/States';
import { TabBar } from '../components/TabBar';
import { TopBar } from '../components/TopBar';
import { t } from '../i18n/locale';
import { api, type Plan } from '../lib/api';
import { openExternal } from '../lib/desktop';
import { formatPrice } from '../lib/format';
import { planPrices } from '../lib/plans';
import { useRemote } from '../lib/useRemote';

// The plan's description as plain lines: the panel writes it as HTML.
function descriptionLines(html: string | null | undefined): string[] {
  if (!html) return [];
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const items = [...parsed.body.querySelectorAll('li, p')].map((element) => element.textContent?.trim() || '');
  return items.filter(Boolean).slice(0, 4);
}

async function buyOnWebsite(plan: Plan): Promise<void> {
  try {
    const site = ((await api.siteConfig()).app_url || '').replace(/\/+$/, '');
    if (site) openExternal(`${site}/#/plan/${plan.id}`);
  } catch {
    // Nothing to open without the site's address.
  }
}

function PlanCard({ plan, current }: { plan: Plan; current: boolean }) {
  const prices = planPrices(plan);
  const monthly = prices.filter((price) => price.months > 0);
  const cheapest = monthly.reduce<(typeof monthly)[number] | null>(
    (best, price) => (!best || price.yuan / price.months < best.yuan / best.months ? price : best),
    null,
  );
  const lines = descriptionLines(plan.content);
  return (
    <article class={current ? 'card plan is-current' : 'card plan'}>
      <div class="plan-head">
        <span class="plan-name">{plan.name}</span>
        {current && <span class="pill is-info">{t('currentBadge')}</span>}
      </div>
      {cheapest && (
        <div class="plan-price">
          <strong>{formatPrice(cheapest.yuan / cheapest.months)}</strong>
          <span class="muted">{`${t('perMonth')} ${t('fromPrice')}`}</span>
        </div>
      )}
      {typeof plan.transfer_enable === 'number' && (
        <p class="plan-data">{t('dataPerCycle', { n: plan.transfer_enable })}</p>
      )}
      {lines.length > 0 && (
        <ul class="plan-lines">
          {lines.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      )}
      <div class="plan-periods">
        {prices.map((price) => (
          <span class="period" key={price.key}>
            <span class="muted">{t(price.key)}</span>
            <span>{formatPrice(price.yuan)}</span>
          </span>
        ))}
      </div>
      <button class="button button-primary button-block" type="button" onClick={() => void buyOnWebsite(plan)}>
        {t(current ? 'renew' : 'buy')}
      </button>
    </article>
  );
}

export function Plans() {
  const plans = useRemote('plans', api.plans);
  const subscription = useRemote('subscription', api.subscription);
  const currentId = subscription.data?.plan_id;
  return (
    <div class="screen with-tabs">
      <TopBar title={t('plans')} />
      <main class="page">
        {!plans.data && plans.loading ? (
          <Loading />
        ) : !plans.data ? (
          <Failure message={plans.error} onRetry={plans.reload} />
        ) : plans.data.length === 0 ? (
          <Empty text={t('noPlans')} />
        ) : (
          plans.data.map((plan) => <PlanCard key={plan.id} plan={plan} current={plan.id === currentId} />)
        )}
      </main>
      <TabBar active="plans" />
    </div>
  );
}

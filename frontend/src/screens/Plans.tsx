import { Icon } from '../components/Icon';
import { RichText } from '../components/RichText';
import { RemoteList } from '../components/States';
import { TabBar } from '../components/TabBar';
import { TopBar } from '../components/TopBar';
import { t } from '../i18n/locale';
import { api, type Plan } from '../api/api';
import { useCurrencySymbol } from '../api/currency';
import { formatPrice } from '../platform/format';
import { planPrices } from '../api/plans';
import { featureList, richBlocks } from '../api/richText';
import { openOnWebsite } from '../api/site';
import { bothRemote, useRemote } from '../api/useRemote';

// The plan's description: a list of features with what the plan includes
// and what it does not, or the panel's Markdown or HTML text.
function PlanDescription({ content }: { content: string | null | undefined }) {
  const features = featureList(content);
  if (features) {
    if (!features.length) return null;
    return (
      <ul class="plan-features">
        {features.map((feature, index) => (
          <li key={index} class={feature.supported ? 'is-included' : 'is-excluded'}>
            <Icon name={feature.supported ? 'check' : 'close'} size={14} class="plan-feature-mark" />
            <span>{feature.text}</span>
          </li>
        ))}
      </ul>
    );
  }
  const blocks = richBlocks(content);
  return blocks.length ? <RichText blocks={blocks} class="plan-text" /> : null;
}

function PlanCard({ plan, current, symbol }: { plan: Plan; current: boolean; symbol: string }) {
  const prices = planPrices(plan);
  const monthly = prices.filter((price) => price.months > 0);
  const cheapest = monthly.reduce<(typeof monthly)[number] | null>(
    (best, price) => (!best || price.cents / price.months < best.cents / best.months ? price : best),
    null,
  );
  return (
    <article class={current ? 'card plan is-current' : 'card plan'} data-plan={plan.id}>
      <div class="plan-head">
        <span class="plan-name">{plan.name}</span>
        {current && <span class="pill is-info">{t('currentBadge')}</span>}
      </div>
      {cheapest && (
        <div class="plan-price">
          <strong>{formatPrice(cheapest.cents / cheapest.months, symbol)}</strong>
          <span class="muted">{`${t('perMonth')} ${t('fromPrice')}`}</span>
        </div>
      )}
      {typeof plan.transfer_enable === 'number' && (
        <p class="plan-data">{t('dataPerCycle', { n: plan.transfer_enable })}</p>
      )}
      <PlanDescription content={plan.content} />
      {prices.length > 0 && (
        <div class="plan-periods">
          {prices.map((price) => (
            <span class="period" key={price.key}>
              <span class="muted">{t(price.key)}</span>
              <span>{formatPrice(price.cents, symbol)}</span>
            </span>
          ))}
        </div>
      )}
      <button
        class="button button-primary button-block"
        type="button"
        onClick={() => void openOnWebsite(`plan/${plan.id}`)}
      >
        {t(current ? 'renew' : 'buy')}
      </button>
    </article>
  );
}

export function Plans() {
  const plans = bothRemote(useRemote('plans', api.plans), useCurrencySymbol());
  const subscription = useRemote('subscription', api.subscription);
  const currentId = subscription.data?.plan_id;
  return (
    <div class="screen with-tabs">
      <TopBar title={t('plans')} />
      <main class="page">
        <RemoteList remote={plans} items={plans.data?.[0]} empty={t('noPlans')}>
          {(list) =>
            list.map((plan) => <PlanCard key={plan.id} plan={plan} current={plan.id === currentId} symbol={plans.data![1]} />)
          }
        </RemoteList>
      </main>
      <TabBar active="plans" />
    </div>
  );
}

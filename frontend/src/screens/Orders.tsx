import { Empty, Failure, Loading } from '../components/States';
import { TopBar } from '../components/TopBar';
import { t } from '../i18n/locale';
import type { TextKey } from '../i18n/strings';
import { api, type Order } from '../lib/api';
import { openExternal } from '../lib/desktop';
import { formatCents, formatDateTime } from '../lib/format';
import { periodKey } from '../lib/plans';
import { useRemote } from '../lib/useRemote';

const statusKeys: Record<number, { key: TextKey; tone: string }> = {
  0: { key: 'orderPending', tone: 'is-warn' },
  1: { key: 'orderProcessing', tone: 'is-info' },
  2: { key: 'orderCancelled', tone: 'is-muted' },
  3: { key: 'orderCompleted', tone: 'is-good' },
  4: { key: 'orderDiscounted', tone: 'is-muted' },
};

async function payOnWebsite(order: Order): Promise<void> {
  try {
    const site = ((await api.siteConfig()).app_url || '').replace(/\/+$/, '');
    if (site) openExternal(`${site}/#/order/${encodeURIComponent(order.trade_no)}`);
  } catch {
    // Nothing to open without the site's address.
  }
}

function OrderCard({ order }: { order: Order }) {
  const status = statusKeys[order.status] ?? statusKeys[0];
  const period = periodKey(order.period);
  return (
    <article class="card order">
      <div class="order-head">
        <span class="order-plan">{order.plan?.name || `#${order.plan_id}`}</span>
        <span class={`pill ${status.tone}`}>{t(status.key)}</span>
      </div>
      <div class="order-body">
        <span class="order-amount">{formatCents(order.total_amount)}</span>
        {period && <span class="order-period">{t(period)}</span>}
      </div>
      <div class="order-foot">
        <span class="muted">{`${t('orderNumber')} ${order.trade_no}`}</span>
        <span class="muted">{formatDateTime(order.created_at)}</span>
      </div>
      {order.status === 0 && (
        <button class="button button-primary button-small" type="button" onClick={() => void payOnWebsite(order)}>
          {t('payOnWebsite')}
        </button>
      )}
    </article>
  );
}

export function Orders() {
  const orders = useRemote('orders', api.orders);
  return (
    <div class="screen">
      <TopBar title={t('orders')} back="me" />
      <main class="page">
        {!orders.data && orders.loading ? (
          <Loading />
        ) : !orders.data ? (
          <Failure message={orders.error} onRetry={orders.reload} />
        ) : orders.data.length === 0 ? (
          <Empty text={t('noOrders')} />
        ) : (
          orders.data.map((order) => <OrderCard key={order.trade_no} order={order} />)
        )}
      </main>
    </div>
  );
}

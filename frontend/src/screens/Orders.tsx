import { RemoteList } from '../components/States';
import { TopBar } from '../components/TopBar';
import { t } from '../i18n/locale';
import type { TextKey } from '../i18n/strings';
import { api, type Order } from '../api/api';
import { useCurrencySymbol } from '../api/currency';
import { formatCents, formatDateTime } from '../platform/format';
import { periodKey } from '../api/plans';
import { openOnWebsite } from '../api/site';
import { bothRemote, useRemote } from '../api/useRemote';

const statusKeys: Record<number, { key: TextKey; tone: string }> = {
  0: { key: 'orderPending', tone: 'is-warn' },
  1: { key: 'orderProcessing', tone: 'is-info' },
  2: { key: 'orderCancelled', tone: 'is-muted' },
  3: { key: 'orderCompleted', tone: 'is-good' },
  4: { key: 'orderDiscounted', tone: 'is-muted' },
};

// What the order costs: `total_amount` is only what was left to pay after
// the balance (Xboard app/Services/OrderService.php handleUserBalance), so
// the balance's share is added back, as the panel itself sums what an order
// paid.
export function orderPrice(order: Order): number {
  return (Number(order.total_amount) || 0) + (Number(order.balance_amount) || 0);
}

function OrderCard({ order, symbol }: { order: Order; symbol: string }) {
  const status = statusKeys[order.status] ?? statusKeys[0];
  const period = periodKey(order.period);
  const fromBalance = Number(order.balance_amount) || 0;
  return (
    <article class="card order">
      <div class="order-head">
        <span class="order-plan">{order.plan?.name || `#${order.plan_id}`}</span>
        <span class={`pill ${status.tone}`}>{t(status.key)}</span>
      </div>
      <div class="order-body">
        <span class="order-amount">{formatCents(orderPrice(order), symbol)}</span>
        {period && <span class="order-period">{t(period)}</span>}
      </div>
      {fromBalance > 0 && (
        <p class="order-balance muted">{t('paidFromBalance', { amount: formatCents(fromBalance, symbol) })}</p>
      )}
      <div class="order-foot">
        <span class="muted">{`${t('orderNumber')} ${order.trade_no}`}</span>
        <span class="muted">{formatDateTime(order.created_at)}</span>
      </div>
      {order.status === 0 && (
        <button class="button button-primary button-small" type="button" onClick={() => void openOnWebsite(`order/${encodeURIComponent(order.trade_no)}`)}>
          {t('payOnWebsite')}
        </button>
      )}
    </article>
  );
}

export function Orders() {
  const orders = bothRemote(useRemote('orders', api.orders), useCurrencySymbol());
  return (
    <div class="screen">
      <TopBar title={t('orders')} back="me" />
      <main class="page">
        <RemoteList remote={orders} items={orders.data?.[0]} empty={t('noOrders')}>
          {(list) => list.map((order) => <OrderCard key={order.trade_no} order={order} symbol={orders.data![1]} />)}
        </RemoteList>
      </main>
    </div>
  );
}

import { useEffect } from 'preact/hooks';
import { Icon } from '../components/Icon';
import { TabBar } from '../components/TabBar';
import { t } from '../i18n/locale';
import { api, type Subscription } from '../api/api';
import { formatBytes, formatDate } from '../platform/format';
import { expiryOf, resetDaysOf } from '../api/planState';
import {
  nodeList,
  proxyBusy,
  proxyEnabled,
  refreshConfig,
  refreshNodes,
  toggleConnection,
} from '../state/proxy';
import { coreKind, refreshCoreKind, type CoreKind } from '../platform/coreKind';
import { hasUnreadNotice } from '../state/noticesSeen';
import { navigate } from '../state/router';
import { useValue } from '../state/signal';
import { useRemote } from '../api/useRemote';
import { NodeDelay } from './DelayBadge';
import { ModeCard } from './ModeControls';
import { NodeOffer } from './NodeOffer';
import { PlanBanner } from './PlanBanner';
import { StateNotes } from './StateNotes';
import { TrafficMeter } from './TrafficMeter';

// "Protected" only while the real core carries the traffic through a node;
// the stand-in core, whatever the node, carries nothing protected.
function statusHint(enabled: boolean, kind: CoreKind, throughNode: boolean) {
  if (kind === 'standin') return 'standinHint';
  if (!enabled) return 'idleHint';
  return kind === 'mihomo' && throughNode ? 'protectedHint' : 'proxyOnHint';
}

function ConnectButton() {
  const enabled = useValue(proxyEnabled);
  const busy = useValue(proxyBusy);
  const kind = useValue(coreKind);
  const list = useValue(nodeList);
  useEffect(() => void refreshCoreKind(), [enabled, list]);
  const status = busy === 'connecting' ? 'statusConnecting' : busy === 'disconnecting' ? 'statusDisconnecting' : enabled ? 'statusOn' : 'statusOff';
  return (
    <section class="hero">
      <button
        type="button"
        class={`connect${enabled ? ' is-on' : ''}${busy ? ' is-busy' : ''}`}
        data-connect-button
        aria-pressed={enabled}
        onClick={() => void toggleConnection()}
      >
        <Icon name="power" size={34} class="connect-icon" />
        <span class="connect-label">{t(enabled ? 'disconnect' : 'connect')}</span>
      </button>
      <p class={enabled ? 'status is-on' : 'status'} aria-live="polite">
        <span class="status-dot" aria-hidden="true" />
        {t(status)}
      </p>
      <p class={kind === 'standin' ? 'status-hint is-warning' : 'status-hint'}>
        {t(statusHint(enabled, kind, Boolean(list?.current)))}
      </p>
      <TrafficMeter />
    </section>
  );
}

function NodeCard() {
  const list = useValue(nodeList);
  const current = list?.nodes.find((node) => node.name === list.current);
  return (
    <button type="button" class="card node-card" data-node-card onClick={() => navigate('route')}>
      <span class="node-card-icon" aria-hidden="true">
        <Icon name="route" size={20} />
      </span>
      <span class="node-card-text">
        <span class="node-card-label">{t('nodeRoute')}</span>
        <span class="node-card-name">{current ? current.name : t('selectRoute')}</span>
      </span>
      {current && <NodeDelay node={current} />}
      <Icon name="chevronRight" size={18} class="muted" />
    </button>
  );
}

function TrafficCard({ subscription }: { subscription: Subscription | undefined }) {
  if (!subscription) return <section class="card traffic is-placeholder" aria-hidden="true" />;
  const used = (subscription.u || 0) + (subscription.d || 0);
  const total = subscription.transfer_enable || 0;
  const share = total > 0 ? Math.min(1, used / total) : 0;
  const expiry = expiryOf(subscription.expired_at);
  const expired = expiry.kind === 'expired';
  const resetDays = resetDaysOf(subscription);
  return (
    <section class="card traffic">
      <div class="traffic-head">
        <span class="traffic-plan">{subscription.plan?.name || t('noPlan')}</span>
        <span class="traffic-numbers">
          <strong>{formatBytes(used)}</strong>
          {` / ${formatBytes(total)}`}
        </span>
      </div>
      <div
        class={share > 0.9 ? 'progress is-high' : 'progress'}
        role="progressbar"
        aria-label={t('trafficUsed')}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(share * 100)}
      >
        <span style={{ width: `${(share * 100).toFixed(1)}%` }} />
      </div>
      <div class="traffic-foot">
        <span>{resetDays === null ? '' : resetDays === 0 ? t('resetToday') : t('resetIn', { n: resetDays })}</span>
        <span class={expired ? 'is-danger' : ''}>
          {expiry.kind === 'expired'
            ? t('expired')
            : expiry.kind === 'until'
              ? t('expiresOn', { date: formatDate(expiry.at) })
              : t('noExpiry')}
        </span>
      </div>
    </section>
  );
}

export function Home() {
  const subscription = useRemote('subscription', api.subscription);
  const notices = useRemote('notices', () => api.notices(1));
  const unread = hasUnreadNotice(notices.data?.data);

  useEffect(() => {
    void refreshConfig();
    void refreshNodes();
    // Right after start the shell may still be restoring the last session's
    // connection: ask again for a while (later, focus and the shell's own
    // events keep the state current without filling its log).
    const timer = window.setInterval(() => {
      if (performance.now() > 60000) window.clearInterval(timer);
      else void refreshConfig();
    }, 5000);
    return () => window.clearInterval(timer);
  }, []);

  return (
    <div class="screen with-tabs">
      <header class="home-bar">
        <span class="wordmark">
          <span class="wordmark-mark" aria-hidden="true">
            <Icon name="shield" size={16} />
          </span>
          Lumox
        </span>
        <button
          type="button"
          class="icon-button"
          aria-label={t('notices')}
          title={t('notices')}
          onClick={() => navigate('notices')}
        >
          <Icon name="bell" size={20} />
          {unread && <span class="badge-dot" aria-hidden="true" />}
        </button>
      </header>
      <main class="home">
        <PlanBanner subscription={subscription.data} />
        <ConnectButton />
        <StateNotes />
        <NodeOffer />
        <NodeCard />
        <ModeCard />
        <TrafficCard subscription={subscription.data} />
      </main>
      <TabBar active="home" />
    </div>
  );
}

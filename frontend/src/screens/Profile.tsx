import { Icon } from '../components/Icon';
import { Failure, Loading } from '../components/States';
import { TopBar } from '../components/TopBar';
import { t } from '../i18n/locale';
import { api } from '../api/api';
import { useCurrencySymbol } from '../api/currency';
import { formatBytes, formatCents, formatDate, formatDateTime } from '../platform/format';
import { expiryOf } from '../api/planState';
import { navigate } from '../state/router';
import { openOnWebsite } from '../api/site';
import { bothRemote, useRemote } from '../api/useRemote';

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div class="list-row">
      <span class="list-label">{label}</span>
      <span class="list-value">{value}</span>
    </div>
  );
}

export function Profile() {
  const user = bothRemote(useRemote('userInfo', api.userInfo), useCurrencySymbol());
  const subscription = useRemote('subscription', api.subscription);

  const [info, symbol] = user.data ?? [undefined, ''];
  const expiry = expiryOf(info?.expired_at);
  const plan = subscription.data?.plan;
  const deviceLimit = subscription.data?.device_limit ?? plan?.device_limit;
  return (
    <div class="screen">
      <TopBar title={t('accountDetails')} back="me" />
      <main class="page">
        {!info && user.loading ? (
          <Loading />
        ) : !info ? (
          <Failure message={user.error} onRetry={user.reload} />
        ) : (
          <>
            <section class="profile-head">
              <span class="avatar avatar-large" aria-hidden="true">
                {info.email[0]?.toUpperCase()}
              </span>
              <span class="profile-email">{info.email}</span>
            </section>
            <section class="card list">
              <Row label={t('currentPlan')} value={plan?.name || t('noPlan')} />
              <Row label={t('totalData')} value={formatBytes(info.transfer_enable)} />
              <Row
                label={t('deviceLimit')}
                value={deviceLimit ? String(deviceLimit) : t('unlimited')}
              />
              <Row
                label={t('expiry')}
                value={
                  // Without a plan the expiry says nothing.
                  !info.plan_id
                    ? '—'
                    : expiry.kind === 'until'
                      ? formatDate(expiry.at)
                      : t(expiry.kind === 'expired' ? 'expired' : 'noExpiry')
                }
              />
            </section>
            <section class="card list">
              <Row label={t('balance')} value={formatCents(info.balance, symbol)} />
              <Row label={t('commission')} value={formatCents(info.commission_balance, symbol)} />
              <Row label={t('memberSince')} value={formatDate(info.created_at)} />
              <Row label={t('lastLogin')} value={formatDateTime(info.last_login_at)} />
            </section>
            <div class="page-actions">
              <button class="button button-primary" type="button" onClick={() => navigate('plans')}>
                {t('buyPlan')}
              </button>
              <button class="button button-secondary" type="button" onClick={() => void openOnWebsite('profile')}>
                {t('openWebsite')}
                <Icon name="external" size={16} />
              </button>
            </div>
          </>
        )}
      </main>
    </div>
  );
}

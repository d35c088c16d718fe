import { useEffect } from 'preact/hooks';
import { Icon, type IconName } from '../components/Icon';
import { LanguageMenu } from '../components/LanguageMenu';
import { Switch } from '../components/Switch';
import { TabBar } from '../components/TabBar';
import { HelpLinks } from './HelpLinks';
import { t } from '../i18n/locale';
import { api } from '../api/api';
import { formatDate } from '../platform/format';
import { expiryOf, type Expiry } from '../api/planState';
import { logout } from '../state/logout';
import { openModeSheet } from '../state/modeSheet';
import {
  autoLaunch,
  ports,
  refreshConfig,
  refreshSettings,
  routingMode,
  setAutoLaunch,
} from '../state/proxy';
import { navigate } from '../state/router';
import { useValue } from '../state/signal';
import { openOnWebsite } from '../api/site';
import { useRemote } from '../api/useRemote';
import { modeTexts } from '../components/ModeSheet';

// One tile of the settings grid: an icon or a switch above one label. The
// label is a single text node, as the desktop shell reads it.
function Tile({
  label,
  icon,
  switchOn,
  onClick,
  action,
}: {
  label: string;
  icon?: IconName;
  switchOn?: boolean;
  onClick?: () => void;
  action: string;
}) {
  const top = switchOn === undefined ? (
    <span class="tile-icon">
      <Icon name={icon ?? 'info'} size={30} />
    </span>
  ) : (
    <Switch on={switchOn} label={label} />
  );
  const content = (
    <>
      <span class="tile-top">{top}</span>
      <span class="tile-label">{label}</span>
    </>
  );
  return onClick ? (
    <button type="button" class="tile" data-tile={action} onClick={onClick}>
      {content}
    </button>
  ) : (
    <div class="tile is-static" data-tile={action}>
      {content}
    </div>
  );
}

// With the desktop shell in place its own grid opens the ticket screen it
// draws; this tile only shows without it, and opens the provider's tickets.
function openTickets(): void {
  void openOnWebsite('ticket');
}

function expiryText(expiry: Expiry): string {
  if (expiry.kind === 'until') return t('validUntil', { date: formatDate(expiry.at) });
  return t(expiry.kind === 'expired' ? 'expired' : 'noExpiry');
}

export function Me() {
  const user = useRemote('userInfo', api.userInfo);
  const subscription = useRemote('subscription', api.subscription);
  const mode = useValue(routingMode);
  const launch = useValue(autoLaunch);
  const { http, socks } = useValue(ports);

  useEffect(() => {
    void refreshConfig();
    void refreshSettings();
  }, []);

  const email = user.data?.email || subscription.data?.email || '';
  const planName = subscription.data?.plan?.name || '';
  const expiry = expiryOf(subscription.data?.expired_at);
  const modeText = modeTexts[mode];

  return (
    <div class="screen with-tabs">
      <header class="me-head">
        <span class="avatar" aria-hidden="true">
          {email ? email[0].toUpperCase() : <Icon name="user" size={22} />}
        </span>
        <span class="me-text">
          <span class="me-email">{email || '\u00a0'}</span>
          <span class="me-plan">
            {planName ? `${planName} · ${expiryText(expiry)}` : '\u00a0'}
          </span>
        </span>
        <LanguageMenu />
      </header>
      <main class="me">
        <div class="tile-grid">
          <Tile action="account" label={t('account')} icon="user" onClick={() => navigate('profile')} />
          <Tile action="order" label={t('order')} icon="orders" onClick={() => navigate('orders')} />
          <Tile action="ticket" label={t('ticket')} icon="ticket" onClick={openTickets} />
          <Tile action="mode" label={t(modeText.title)} icon={modeText.icon} onClick={openModeSheet} />
          <Tile action="startup" label={t('startup')} switchOn={launch} onClick={() => void setAutoLaunch(!launch)} />
          <Tile action="http" label={`HTTP:${http}`} icon="http" />
          <Tile action="socks" label={`SOCKS:${socks}`} icon="socks" />
          <Tile action="logout" label={t('logout')} icon="logout" onClick={() => void logout()} />
        </div>
        <HelpLinks />
      </main>
      <TabBar active="me" />
    </div>
  );
}

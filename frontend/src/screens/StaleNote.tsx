import { Icon } from '../components/Icon';
import { t } from '../i18n/locale';
import { api } from '../lib/api';
import { planProblem, subscriptionRefused } from '../lib/planState';
import { navigate } from '../lib/router';
import { useValue } from '../lib/signal';
import { useRemote } from '../lib/useRemote';

// Above the node list when the provider no longer serves this account: the
// list is what the last download gave and may not connect.
export function StaleNote() {
  const subscription = useRemote('subscription', api.subscription);
  const refused = useValue(subscriptionRefused);
  const expired = planProblem(subscription.data) === 'expired';
  if (!expired && !refused) return null;
  return (
    <p class="stale-note" role="status" data-stale-note={expired ? 'expired' : 'refused'}>
      <Icon name="info" size={16} class="stale-note-icon" />
      <span class="stale-note-text">{t(expired ? 'staleExpired' : 'staleRefused')}</span>
      <button class="link" type="button" onClick={() => navigate('plans')}>
        {t('renew')}
      </button>
    </p>
  );
}

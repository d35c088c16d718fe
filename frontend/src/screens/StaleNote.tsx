import { Icon } from '../components/Icon';
import { t } from '../i18n/locale';
import { api } from '../api/api';
import { planProblem, subscriptionRefused } from '../api/planState';
import { navigate } from '../state/router';
import { useValue } from '../state/signal';
import { useRemote } from '../api/useRemote';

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
